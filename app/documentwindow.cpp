/*
 * Links the main window with the desktop and with other instances. A command received by the
 * server goes to handleShellCommand, which checks and queues its path; openQueuedDocuments later
 * empties the queue from the event loop through the virtual openShellDocument. While the window is
 * disabled or a modal dialog runs, the queue waits, and event sets it going again. Dropped files
 * skip the queue and go straight to openDroppedFiles. offerToRunningInstance is the sending side
 * and has to form the same service name as the server.
 */
#include "app/documentwindow.h"

#include "app/fileassociation.h"
#include "app/openrequestserver.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <algorithm>

// Off by default; QT_LOGGING_RULES="strelk.shell.info=true" shows the requests.
Q_LOGGING_CATEGORY(lcShell, "strelk.shell", QtWarningMsg)

DocumentWindow::DocumentWindow(QWidget *parent)
    : QMainWindow(parent), m_appAtomName(programBaseName()),
      m_topicAtomName(QStringLiteral("system"))
{
    setAcceptDrops(true);
}

DocumentWindow::~DocumentWindow()
{
    // The server is a child object and would be deleted only after this class's members are gone.
    // Closing it first keeps its handler from being called on a half-destroyed window.
    if (m_server)
        m_server->close();
}

QString DocumentWindow::programBaseName()
{
    // Cuts at the first dot, so "app.bin" gives "app". Sender and server both derive the service
    // name from this.
    return QFileInfo(QCoreApplication::applicationFilePath())
        .fileName()
        .section(QLatin1Char('.'), 0, 0);
}

QString DocumentWindow::serviceName(const QString &appName, const QString &topicName)
{
    return appName + QLatin1Char('-') + topicName;
}

void DocumentWindow::associateDocumentType(const QString &progId, const QString &typeName,
                                           const QString &extension, int iconIndex)
{
    FileAssociation association(progId, typeName, extension, iconIndex);
    association.setProgramName(tr("岚石赤平投影"));
    // The program's icons in the order the index counts them.
    association.setIcons(
        { QStringLiteral(":/res/strelk.png"), QStringLiteral(":/res/document.png") });
    if (association.isCurrent()) {
        // Earlier versions registered without an icon cache; another
        // program's icons may have made ours stale.
        if (!association.iconCacheCurrent())
            association.refreshIconCache();
        return;
    }
    // The databases are refreshed only when the registration was actually written.
    if (association.write())
        association.refreshDatabases();
}

void DocumentWindow::startShellService()
{
    // The server object is kept even when listening fails, so a second call does not try again.
    if (m_server)
        return;
    m_server = new OpenRequestServer(shellServiceName(), this);
    // Installed before listening starts, so that no request can arrive without a handler.
    m_server->setCommandHandler(
        [this](const QString &command) { return handleShellCommand(command); });
    if (m_server->listen())
        qCInfo(lcShell) << "serving open requests at" << m_server->socketPath();
    else
        qCInfo(lcShell) << "another instance answers open requests, or no private folder";
}

bool DocumentWindow::isServingShell() const
{
    return m_server && m_server->isListening();
}

QString DocumentWindow::openCommandPath(const QString &message)
{
    // For [open("/a/b.ovy")] the first pattern yields the name and the quoted argument, and the
    // second strips the outer quotes. Greedy matching between anchors keeps quotes and brackets
    // inside the path. The dot does not match a line break, so a path containing one is refused.
    static const QRegularExpression command(QStringLiteral("^\\[(\\w+)\\((.*)\\)\\]$"));
    static const QRegularExpression quoted(QStringLiteral("^\"(.*)\"$"));
    const QRegularExpressionMatch commandMatch = command.match(message);
    if (!commandMatch.hasMatch()
        || commandMatch.captured(1).compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        return QString();
    const QRegularExpressionMatch argumentMatch = quoted.match(commandMatch.captured(2));
    if (!argumentMatch.hasMatch())
        return QString();
    // An empty path is still a request: it ends in the missing-file warning.
    const QString path = argumentMatch.captured(1);
    // Null means "not an open command" to the caller, so an empty capture is turned into an empty
    // string that is not null.
    return path.isNull() ? QStringLiteral("") : path;
}

QString DocumentWindow::openCommand(const QString &path)
{
    return QStringLiteral("[open(\"%1\")]").arg(path);
}

bool DocumentWindow::handleShellCommand(const QString &message)
{
    const QString path = openCommandPath(message);
    if (path.isNull()) {
        qCInfo(lcShell) << "refused:" << message.left(300);
        return false;
    }
    // While busy, an open document needs nothing more; when the window is
    // free, the request still brings its window to the front.
    if (isQueued(path) || (isBusy() && isDocumentOpen(path))) {
        qCInfo(lcShell) << "already there:" << path;
        return true;
    }
    // Tested after the duplicate check, so a path that is already waiting is still accepted when
    // 32 are queued; a new one is refused.
    if (m_queuedDocuments.size() >= maxQueuedRequests) {
        qCInfo(lcShell) << "refused, queue full:" << path;
        return false;
    }
    qCInfo(lcShell) << "taken:" << path;
    m_queuedDocuments << path;
    // Opened from the event loop: the sender is answered first, and an
    // opening may show a message box.
    QTimer::singleShot(0, this, &DocumentWindow::openQueuedDocuments);
    return true;
}

bool DocumentWindow::isBusy() const
{
    return !isEnabled() || QApplication::activeModalWidget();
}

bool DocumentWindow::isQueued(const QString &path) const
{
    // A missing file has no canonical path and is compared as written, so two spellings of it
    // count as different. Existing files match through links and relative paths.
    const auto identity = [](const QString &file) {
        const QString canonical = QFileInfo(file).canonicalFilePath();
        return canonical.isEmpty() ? file : canonical;
    };
    const QString wanted = identity(path);
    return std::any_of(m_queuedDocuments.cbegin(), m_queuedDocuments.cend(),
                       [&](const QString &queued) { return identity(queued) == wanted; });
}

void DocumentWindow::openQueuedDocuments()
{
    // An opening may show a message box; what arrives meanwhile waits for
    // the next unblocking.
    while (!m_queuedDocuments.isEmpty() && !isBusy()) {
        // Removed before it is opened: the opening may run an event loop that enters this method
        // again, and the same path must not be found there. The loop condition is checked anew
        // after each opening.
        const QString path = m_queuedDocuments.takeFirst();
        qCInfo(lcShell) << "open:" << path;
        openShellDocument(path);
    }
}

bool DocumentWindow::event(QEvent *event)
{
    // The base class goes first, because its handling decides whether a close is accepted, which
    // is examined below.
    const bool handled = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::WindowUnblocked:
    case QEvent::EnabledChange:
        // EnabledChange is also sent when the window is disabled; openQueuedDocuments then finds
        // it busy and leaves the queue alone.
        if (!m_queuedDocuments.isEmpty())
            QTimer::singleShot(0, this, &DocumentWindow::openQueuedDocuments);
        break;
    case QEvent::Close:
        // The program ends: nothing more is opened, and later requests are
        // left to their senders instead of being taken and lost.
        if (event->isAccepted()) {
            m_queuedDocuments.clear();
            if (m_server)
                m_server->close();
        }
        break;
    default:
        break;
    }
    return handled;
}

QStringList DocumentWindow::offerToRunningInstance(const QStringList &paths)
{
    // Static, so it cannot use the member names; "system" has to stay equal to the topic set in
    // the constructor, or no instance is found.
    const QString service = serviceName(programBaseName(), QStringLiteral("system"));
    QStringList notTaken;
    for (const QString &path : paths) {
        if (!OpenRequestServer::sendCommand(service, openCommand(path)))
            notTaken << path;
    }
    return notTaken;
}

// These three defaults open nothing and know no document. A queued path is still consumed by this
// one, so a subclass has to override it for requests to have an effect.
void DocumentWindow::openShellDocument(const QString &) { }

bool DocumentWindow::isDocumentOpen(const QString &) const
{
    return false;
}

bool DocumentWindow::openDroppedFiles(const QStringList &)
{
    return false;
}

QStringList DocumentWindow::droppedFilePaths(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls.mid(0, maxDroppedFiles))
        paths << url.toLocalFile();
    return paths;
}

void DocumentWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Every drag is welcomed whatever it carries; the content is looked at only on the drop.
    event->acceptProposedAction();
}

void DocumentWindow::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void DocumentWindow::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void DocumentWindow::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasUrls())
        return;
    // The drop is accepted only if the subclass reports that it took the files.
    if (openDroppedFiles(droppedFilePaths(data->urls())))
        event->acceptProposedAction();
}
