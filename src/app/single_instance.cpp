/*
 * Lets a later start reach the program already running over a local socket. The later start sends
 * a raise request; the listening side answers ok, emits activationRequested and drops the
 * connection. Both sides must derive the socket name from the same folder string, as the name
 * holds its hash.
 */
#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kRaise = "raise\n";

} // namespace

SingleInstanceServer::SingleInstanceServer(QObject* parent)
    : QObject(parent)
    , server_(new QLocalServer(this))
{
    // Only this user may connect.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // One newConnection signal may stand for several waiting clients, so the queue is emptied.
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray request = socket->readAll();
                if (request.startsWith(kRaise.trimmed())) {
                    socket->write("ok\n");
                    socket->flush();
                    emit activationRequested();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

SingleInstanceServer::~SingleInstanceServer()
{
    close();
}

QString SingleInstanceServer::serverName(const std::string& dataFolder)
{
    // Hashing keeps slashes and long paths out of the socket name; 20 hex digits are 80 bits.
    const QByteArray hash
        = QCryptographicHash::hash(QByteArray::fromStdString(dataFolder), QCryptographicHash::Sha256)
              .toHex()
              .left(20);
    return u"bourselle-%1-%2"_s.arg(static_cast<qulonglong>(::getuid())).arg(QString::fromLatin1(hash));
}

bool SingleInstanceServer::listen(const QString& name)
{
    if (server_->listen(name))
        return true;
    // A socket file of a program that is gone (its lock was free, so it is not running).
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

void SingleInstanceServer::close()
{
    if (server_->isListening())
        server_->close();
}

bool SingleInstanceServer::isListening() const
{
    return server_->isListening();
}

bool activateRunningInstance(const QString& name, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Runs at least once, so a timeout of 0 still makes one attempt; the reply wait is then
    // max(250, min(0, 5000)) = 250 ms.
    do {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(250)) {
            socket.write(kRaise);
            if (socket.waitForBytesWritten(1000)
                && socket.waitForReadyRead(static_cast<int>(
                    std::max<qint64>(250, std::min<qint64>(deadline.remainingTime(), 5000)))))
                return socket.readAll().startsWith("ok");
            // The connection was accepted but no reply came in time; this ends the call without
            // another try.
            return false;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}
