// A tiny HTTP server on 127.0.0.1 that runs in the test's own event loop and answers every
// request with scripted bytes, so a test can make it misbehave on purpose.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <string>
#include <vector>

class FakeHttpServer {
public:
    enum class Mode {
        Reply, // write `reply`, then close
        Stall, // write `reply` (maybe a partial answer), then keep the connection open silently
    };

    FakeHttpServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
    }
    ~FakeHttpServer()
    {
        for (const QPointer<QTcpSocket>& s : sockets_)
            if (s)
                s->abort();
    }

    int port() const { return server_.serverPort(); }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port()) + path;
    }

    static QByteArray response(
        int status, const QByteArray& type, const QByteArray& body, int contentLength = -1)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + type
            + "\r\nContent-Length: " + QByteArray::number(contentLength < 0 ? body.size() : contentLength)
            + "\r\nConnection: close\r\n\r\n";
        return head + body;
    }

    Mode mode = Mode::Reply;
    QByteArray reply = response(200, "text/plain", "hello");
    std::vector<std::string> requests; // request heads as received

private:
    void accept()
    {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            sockets_.append(s);
            auto* buffer = new QByteArray;
            QObject::connect(s, &QObject::destroyed, [buffer] { delete buffer; });
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                buffer->append(s->readAll());
                if (!buffer->contains("\r\n\r\n"))
                    return;
                requests.push_back(buffer->toStdString());
                buffer->clear();
                s->write(reply);
                if (mode == Mode::Reply)
                    s->disconnectFromHost();
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }

    QTcpServer server_;
    QList<QPointer<QTcpSocket>> sockets_;
};
