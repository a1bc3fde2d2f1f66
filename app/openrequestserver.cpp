/*
 * Both ends of a one-command exchange over a local socket. The server accepts connections through
 * the event loop, collects bytes until a zero byte arrives, asks the handler, and answers or
 * aborts. The client side is a blocking call that needs no event loop. Both derive the socket path
 * from the same name, so they meet only when the names agree.
 */
#include "app/openrequestserver.h"

#include "app/userprivatefolder.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

const QByteArray OpenRequestServer::acknowledgement = QByteArrayLiteral("ACK");

OpenRequestServer::OpenRequestServer(const QString &name, QObject *parent)
    : QObject(parent), m_name(name)
{
}

OpenRequestServer::~OpenRequestServer()
{
    close();
}

QString OpenRequestServer::socketPathFor(const QString &name)
{
    const QString folder = userPrivateFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

bool OpenRequestServer::listen()
{
    if (isListening())
        return true;
    m_socketPath = socketPathFor(m_name);
    if (m_socketPath.isEmpty())
        return false;

    struct stat info;
    // The entry itself is examined, so a symbolic link whose target is gone also counts as a
    // leftover.
    if (::lstat(QFile::encodeName(m_socketPath).constData(), &info) == 0) {
        QLocalSocket probe;
        probe.connectToServer(m_socketPath);
        if (probe.waitForConnected(500)) {
            // Another instance serves it; leave it alone.
            probe.abort();
            m_socketPath.clear();
            return false;
        }
        // Nobody answers: a crashed instance left its socket behind.
        QLocalServer::removeServer(m_socketPath);
    }

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(maxConnections);
    connect(m_server, &QLocalServer::newConnection, this, &OpenRequestServer::acceptConnections);
    // On failure the members return to their idle state, so a later call can try again.
    if (!m_server->listen(m_socketPath)) {
        delete m_server;
        m_server = nullptr;
        m_socketPath.clear();
        return false;
    }
    return true;
}

void OpenRequestServer::close()
{
    if (!m_server)
        return;
    m_server->close();
    // Accepted sockets are children of the server object and go with it.
    delete m_server;
    m_server = nullptr;
    m_socketPath.clear();
}

bool OpenRequestServer::isListening() const
{
    return m_server && m_server->isListening();
}

void OpenRequestServer::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (m_connections >= maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_connections;
        // Counting down on destruction covers every way a connection can end. A socket waiting for
        // deferred deletion still holds its place.
        connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
        socket->setReadBufferSize(maxCommandBytes);
        // As the socket's child, the timer dies with it. It keeps running after the answer, so a
        // client that lingers is cut off too.
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        deadline->start(commandTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readCommand(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes may have arrived before readyRead was connected, and no further signal would
        // announce them.
        readCommand(socket);
    }
}

void OpenRequestServer::readCommand(QLocalSocket *socket)
{
    // Peeking leaves the command in the buffer, so without this check a late signal after the
    // answer would run it again.
    if (socket->state() != QLocalSocket::ConnectedState)
        return;
    // Each call sees everything received so far: "ab" finds no terminator and waits; once "c" and
    // the zero byte follow, end is 3.
    const QByteArray received = socket->peek(maxCommandBytes);
    const int end = received.indexOf('\0');
    if (end < 0) {
        // The buffer is full without a terminator: too long to be a command.
        if (received.size() >= maxCommandBytes) {
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    const QString command = QString::fromUtf8(received.constData(), end);
    // One command per connection: answer, then close whatever else comes.
    if (!m_takeCommand || !m_takeCommand(command)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Sent now, not when the event loop next runs: opening a large document
    // may keep it busy longer than the client waits.
    socket->write(acknowledgement);
    socket->flush();
    socket->disconnectFromServer();
}

bool OpenRequestServer::sendCommand(const QString &name, const QString &command, int timeoutMs)
{
    const QString path = socketPathFor(name);
    QByteArray message = command.toUtf8();
    // The largest message is 16383 bytes, which with its terminator exactly fills the server's
    // 16384.
    if (path.isEmpty() || message.contains('\0') || message.size() >= maxCommandBytes)
        return false;
    message.append('\0');

    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(message);
    socket.flush();
    QByteArray answer;
    while (answer.size() < acknowledgement.size()) {
        // Buffered bytes are checked first, since waiting reacts only to new data. The timeout
        // applies to each wait separately, and a partial answer fails the comparison below.
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(timeoutMs))
            break;
        answer += socket.read(acknowledgement.size() - answer.size());
    }
    socket.abort();
    return answer == acknowledgement;
}
