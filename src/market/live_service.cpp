#include "market/live_service.h"

#include "base/files.h"
#include "base/messages.h"
#include "market/http_transport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

std::string liveFailureLine(const std::string& content)
{
    if (content.rfind(kLiveFailurePrefix, 0) != 0)
        return {};
    std::string line = content.substr(0, std::min<size_t>(content.find('\n'), 500));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

LiveServiceProcess::LiveServiceProcess(std::string dataFolder, std::string executable)
    : dataFolder_(std::move(dataFolder))
    , executable_(std::move(executable))
{
}

LiveServiceProcess::~LiveServiceProcess()
{
    stop();
}

bool LiveServiceProcess::startedHere() const
{
    return process_ && process_->state() != QProcess::NotRunning;
}

void LiveServiceProcess::stop()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(2000);
        }
    }
    process_.reset();
}

std::string LiveServiceProcess::findExecutable()
{
    const QString name = QStringLiteral("bourselle-market");
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
        if (QFileInfo(beside).isExecutable())
            return beside.toStdString();
    }
#ifdef BOURSELLE_MARKET_BUILD_PATH
    const QString built = QStringLiteral(BOURSELLE_MARKET_BUILD_PATH);
    if (QFileInfo(built).isExecutable())
        return built.toStdString();
#endif
    return QStandardPaths::findExecutable(name).toStdString();
}

LiveServiceProcess::Probe LiveServiceProcess::probe(int port, int timeoutMs)
{
    QtHttpTransport transport;
    std::string body;
    int status = 0;
    const bool answered = transport.get(
        "http://bourselle.localhost:" + std::to_string(port) + "/bourselle/service", timeoutMs,
        [&](std::string_view chunk) {
            if (body.size() < 4096)
                body.append(chunk);
        },
        &status);
    if (!answered)
        return Probe::Nothing;
    if (status == 200 && body.rfind("bourselle-market live", 0) == 0)
        return Probe::Live;
    if (status == 200 && body.rfind("bourselle-market simulated", 0) == 0)
        return Probe::Simulated;
    return Probe::Other;
}

bool LiveServiceProcess::ensureRunning(const ServiceSettings& settings)
{
    errorText_.clear();
    if (settings.source != ServiceSettings::Source::Live)
        return true;
    const int port = settings.livePort;
    const std::string where = "127.0.0.1:" + std::to_string(port);
    switch (probe(port)) {
    case Probe::Live:
        return true;
    case Probe::Simulated:
        errorText_ = formatMessage(kMsgLiveSimulatedOnPort, where);
        return false;
    case Probe::Other:
        errorText_ = formatMessage(kMsgLivePortTaken, where);
        return false;
    case Probe::Nothing:
        break;
    }
    stop();
    const std::string exe = executable_.empty() ? findExecutable() : executable_;
    if (exe.empty()) {
        errorText_ = messageText(kMsgLiveServiceMissing);
        return false;
    }
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The service reads the same profile (the live sources' hosts and keys) and keeps its
    // history cache in the same data folder.
    env.insert(QStringLiteral("BOURSELLE_HOME"), QString::fromStdString(dataFolder_));
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->setStandardErrorFile(QProcess::nullDevice());
    process_->start(QString::fromStdString(exe),
        { QStringLiteral("--live"), QStringLiteral("--port"), QString::number(port) });
    if (!process_->waitForStarted(10000)) {
        errorText_ = formatMessage(kMsgLiveServiceStartFailed, process_->errorString().toStdString());
        process_.reset();
        return false;
    }
    // It prints its address once it listens.
    while (process_->state() == QProcess::Running && !process_->canReadLine())
        if (!process_->waitForReadyRead(15000))
            break;
    const QString line = QString::fromUtf8(process_->readLine()).trimmed();
    if (process_->state() == QProcess::Running && line.contains(QStringLiteral("listening")))
        return true;
    // It could not listen: another one may have taken the port just now.
    process_.reset();
    if (probe(port) == Probe::Live)
        return true;
    errorText_ = formatMessage(kMsgLiveServiceListenFailed, where);
    return false;
}
