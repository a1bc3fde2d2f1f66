#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// The running program's end of the shell's open requests: a local socket
// that only this user can reach. A client connects and sends one command as
// UTF-8 ending in a zero byte. When the command handler takes the command,
// the client receives "ACK" at once; otherwise the connection closes without
// an answer, so the client knows to open the document itself. Every read is
// bounded and every connection has a deadline, so nothing a client sends can
// hold up the interface.
class OpenRequestServer : public QObject
{
    Q_OBJECT

public:
    // Longest accepted command, terminator included; a path is at most 4096 bytes.
    static constexpr int maxCommandBytes = 16 * 1024;
    // A connection must deliver its command within this time.
    static constexpr int commandTimeoutMs = 3000;
    // Connections served at once; more are closed at once.
    static constexpr int maxConnections = 8;
    static const QByteArray acknowledgement;

    // Decides at once whether a command is taken; it must not open anything
    // itself, since the client waits for the answer meanwhile.
    using CommandHandler = std::function<bool(const QString &command)>;

    explicit OpenRequestServer(const QString &name, QObject *parent = nullptr);
    ~OpenRequestServer() override;

    // Serves the socket, replacing one left by a crashed instance. Fails
    // when another instance serves it or no private folder is available.
    bool listen();
    // Stops serving and removes the socket file.
    void close();
    bool isListening() const;
    // Without a handler no command is taken.
    void setCommandHandler(CommandHandler handler) { m_takeCommand = std::move(handler); }
    QString socketPath() const { return m_socketPath; }

    // The socket file for `name` in the user's private folder; empty when
    // no such folder can be had safely.
    static QString socketPathFor(const QString &name);

    // Sends `command` to the instance serving `name`; true when it acknowledged.
    static bool sendCommand(const QString &name, const QString &command, int timeoutMs = 5000);

private:
    void acceptConnections();
    void readCommand(QLocalSocket *socket);

    QString m_name;
    QString m_socketPath;
    QLocalServer *m_server = nullptr;
    CommandHandler m_takeCommand;
    int m_connections = 0;
};
