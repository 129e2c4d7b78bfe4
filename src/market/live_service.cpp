#include "market/live_service.h"

#include "base/messages.h"
#include "market/http_transport.h"
#include "market/service_key.h"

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
    removeServiceKeyFile(dataFolder_, key_);
    key_.clear();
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

LiveServiceProcess::Probe LiveServiceProcess::probe(
    int port, int timeoutMs, const std::string& key, const std::string& dataFolder)
{
    // The key itself is never sent here: whatever answers must show that it knows it.
    const std::string challenge = newServiceChallenge();
    QtHttpTransport transport;
    std::string body;
    int status = 0;
    const bool answered = transport.get(
        "http://bourselle.localhost:" + std::to_string(port) + "/bourselle/service?challenge=" + challenge,
        timeoutMs,
        [&](std::string_view chunk) {
            if (body.size() < 4096)
                body.append(chunk);
        },
        &status);
    if (!answered)
        return Probe::Nothing;
    if (status == 200 && body.rfind("bourselle-market live\n", 0) == 0) {
        if (key.empty())
            return Probe::Live;
        const std::string proof = "\nproof " + serviceKeyProof(key, challenge, dataFolder) + "\n";
        return body.find(proof) != std::string::npos ? Probe::LiveOurs : Probe::Live;
    }
    if (status == 200 && body.rfind("bourselle-market simulated", 0) == 0)
        return Probe::Simulated;
    return Probe::Other;
}

LiveServiceProcess::Probe LiveServiceProcess::probeOurs(
    int port, std::string& key, std::string* fileKey) const
{
    int filePort = 0;
    std::string named;
    if (!readServiceKeyFile(dataFolder_, filePort, named) || filePort != port)
        named.clear();
    const Probe found = probe(port, 2000, named, dataFolder_);
    if (found == Probe::LiveOurs)
        key = named;
    if (fileKey)
        *fileKey = named;
    return found;
}

bool LiveServiceProcess::ensureRunning(ServiceSettings& settings)
{
    errorText_.clear();
    if (settings.source != ServiceSettings::Source::Live)
        return true;
    const int port = settings.livePort;
    if (startedHere() && port == startedPort_) {
        settings.serviceKey = key_;
        return true;
    }
    const std::string where = "127.0.0.1:" + std::to_string(port);
    std::string key;
    std::string fileKey;
    Probe found = probeOurs(port, key, &fileKey);
    // A service of this folder that another process has only just started names its key a
    // moment after it listens.
    for (int i = 0; i < 3 && found == Probe::Live; ++i) {
        QThread::msleep(300);
        found = probeOurs(port, key);
    }
    switch (found) {
    case Probe::LiveOurs:
        settings.serviceKey = key;
        return true;
    case Probe::Live:
        errorText_ = formatMessage(kMsgLiveServiceNotOurs, where);
        return false;
    case Probe::Simulated:
        errorText_ = formatMessage(kMsgLiveSimulatedOnPort, where);
        return false;
    case Probe::Other:
        errorText_ = formatMessage(kMsgLivePortTaken, where);
        return false;
    case Probe::Nothing:
        // A key file naming this port with nothing behind it was left by a service that was
        // killed outright (SIGKILL): it is removed, unless a service started meanwhile has
        // replaced it, and the start below writes the new one.
        if (!fileKey.empty())
            removeServiceKeyFile(dataFolder_, fileKey);
        removeServiceKeyLeftovers(dataFolder_);
        break;
    }
    return start(port, settings);
}

bool LiveServiceProcess::start(int port, ServiceSettings& settings)
{
    const std::string where = "127.0.0.1:" + std::to_string(port);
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
    // The key goes through the pipe, never the command line (which anyone may read); the pipe
    // stays open, and its end tells the service that this process has ended.
    const std::string key = newServiceKey();
    process_->write(QByteArray::fromStdString(key + "\n"));
    process_->waitForBytesWritten(5000);
    // It prints its address once it listens.
    while (process_->state() == QProcess::Running && !process_->canReadLine())
        if (!process_->waitForReadyRead(15000))
            break;
    const QString line = QString::fromUtf8(process_->readLine()).trimmed();
    if (process_->state() == QProcess::Running && line.contains(QStringLiteral("listening"))) {
        key_ = key;
        startedPort_ = port;
        // Other processes of this data folder (the command line beside the program) find it
        // through the key file. Without the file they cannot share it, but this process can.
        writeServiceKeyFile(dataFolder_, port, key_);
        settings.serviceKey = key_;
        return true;
    }
    // It could not listen: another process of this folder may have started one just now.
    process_.reset();
    std::string shared;
    for (int i = 0; i < 4; ++i) {
        if (probeOurs(port, shared) == Probe::LiveOurs) {
            settings.serviceKey = shared;
            return true;
        }
        QThread::msleep(250);
    }
    errorText_ = formatMessage(kMsgLiveServiceListenFailed, where);
    return false;
}
