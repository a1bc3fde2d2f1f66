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
#include <QUrl>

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
    if (m_server)
        m_server->close();
}

QString DocumentWindow::programBaseName()
{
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
    if (association.isCurrent())
        return;
    if (association.write())
        association.refreshDatabases();
}

void DocumentWindow::startShellService()
{
    if (m_server)
        return;
    m_server = new OpenRequestServer(shellServiceName(), this);
    // Queued: a command may open a message box, which must not run inside
    // the socket's own signal.
    connect(m_server, &OpenRequestServer::commandReceived, this,
            &DocumentWindow::handleShellCommand, Qt::QueuedConnection);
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
    return path.isNull() ? QStringLiteral("") : path;
}

QString DocumentWindow::openCommand(const QString &path)
{
    return QStringLiteral("[open(\"%1\")]").arg(path);
}

void DocumentWindow::handleShellCommand(const QString &message)
{
    if (!isEnabled() || QApplication::activeModalWidget()) {
        qCInfo(lcShell) << "dropped while busy:" << message.left(300);
        return;
    }
    const QString path = openCommandPath(message);
    if (path.isNull()) {
        qCInfo(lcShell) << "ignored:" << message.left(300);
        return;
    }
    qCInfo(lcShell) << "open:" << path;
    openShellDocument(path);
}

QStringList DocumentWindow::offerToRunningInstance(const QStringList &paths)
{
    const QString service = serviceName(programBaseName(), QStringLiteral("system"));
    QStringList notTaken;
    for (const QString &path : paths) {
        if (!OpenRequestServer::sendCommand(service, openCommand(path)))
            notTaken << path;
    }
    return notTaken;
}

void DocumentWindow::openShellDocument(const QString &) { }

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
    if (openDroppedFiles(droppedFilePaths(data->urls())))
        event->acceptProposedAction();
}
