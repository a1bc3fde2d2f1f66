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

    explicit DocumentWindow(QWidget *parent = nullptr);
    ~DocumentWindow() override;

    // Makes this program the user's handler for the document type unless
    // it already is; failures are silent.
    void associateDocumentType(const QString &progId, const QString &typeName,
                               const QString &extension, int iconIndex);
    // Starts answering open requests, once.
    void startShellService();
    // Runs one open request: "[open(\"path\")]", the name in any case.
    // Anything else, and anything while a modal dialog runs, is ignored.
    void handleShellCommand(const QString &message);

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

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    static QString serviceName(const QString &appName, const QString &topicName);
    static QString programBaseName();

    QString m_appAtomName;
    QString m_topicAtomName;
    OpenRequestServer *m_server = nullptr;
};
