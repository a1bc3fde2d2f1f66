#pragma once

#include <QMainWindow>
#include <QStringList>

class OpenRequestServer;
class QUrl;

// The main window's link with the desktop shell: it registers the document
// type for this user, serves the shell's open requests while the program
// runs, and takes files dropped on the window. The platform work is done by
// FileAssociation and OpenRequestServer.
class DocumentWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Dropped files beyond this many are ignored.
    static constexpr int maxDroppedFiles = 32;
    // Open requests waiting to be opened at once; more are refused.
    static constexpr int maxQueuedRequests = 32;

    explicit DocumentWindow(QWidget *parent = nullptr);
    ~DocumentWindow() override;

    // Makes this program the user's handler for the document type unless
    // it already is; failures are silent.
    void associateDocumentType(const QString &progId, const QString &typeName,
                               const QString &extension, int iconIndex);
    // Starts answering open requests, once.
    void startShellService();
    // Takes one open request, "[open(\"path\")]" with the name in any case,
    // and opens the path from the event loop, in order, once no modal dialog
    // runs and the window is enabled. A path already waiting, or one open as
    // a document while the window is busy, is taken without being added
    // again. Returns false, taking nothing, for any other command and when
    // maxQueuedRequests wait already.
    bool handleShellCommand(const QString &message);

    QString appAtomName() const { return m_appAtomName; }
    QString topicAtomName() const { return m_topicAtomName; }
    // The open-request socket's name, from the two names above.
    QString shellServiceName() const { return serviceName(m_appAtomName, m_topicAtomName); }
    bool isServingShell() const;

    // The path in an open command, or a null string when the command is
    // not a well-formed open command.
    static QString openCommandPath(const QString &message);
    static QString openCommand(const QString &path);
    // Offers each path to a running instance of this program; returns the
    // paths no instance took.
    static QStringList offerToRunningInstance(const QStringList &paths);
    // The local paths of the first maxDroppedFiles URLs; other URLs give
    // empty paths.
    static QStringList droppedFilePaths(const QList<QUrl> &urls);

protected:
    virtual void openShellDocument(const QString &path);
    virtual bool openDroppedFiles(const QStringList &paths);
    virtual bool isDocumentOpen(const QString &path) const;

    bool event(QEvent *event) override;

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    static QString serviceName(const QString &appName, const QString &topicName);
    static QString programBaseName();
    bool isBusy() const;
    bool isQueued(const QString &path) const;
    void openQueuedDocuments();

    QString m_appAtomName;
    QString m_topicAtomName;
    OpenRequestServer *m_server = nullptr;
    QStringList m_queuedDocuments;
};
