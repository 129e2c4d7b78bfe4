// One program per user and data folder. The data-folder lock decides who runs; the running
// program listens on a local socket so that a later start can ask it to come to the front.
#pragma once

#include <QObject>
#include <QString>

#include <string>

class QLocalServer;

class SingleInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit SingleInstanceServer(QObject* parent = nullptr);
    ~SingleInstanceServer() override;

    // The socket name for this user and data folder.
    static QString serverName(const std::string& dataFolder);

    // Starts listening under `name`. A socket left by a program that died is removed first;
    // call this only while holding the data-folder lock, so no living program's socket goes.
    bool listen(const QString& name);
    void close();
    bool isListening() const;

signals:
    // A later start asked this program to show itself.
    void activationRequested();

private:
    QLocalServer* server_;
};

// Asks the program listening under `name` to come to the front. Keeps trying for up to
// `timeoutMs` (the first program may still be starting); false when nobody answered.
bool activateRunningInstance(const QString& name, int timeoutMs);
