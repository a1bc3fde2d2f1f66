/*
 * Tests the desktop-facing side of the program: open requests over a local socket, dropped files,
 * the file type's registration and the desktop shortcut. In-process tests drive either a window
 * that records paths instead of opening documents or the real main window, with Qt's event loop
 * carrying the work between steps. A request goes from a client to the server as a zero-terminated
 * command, is answered, and waits in the window until that is free. The later tests start the
 * built program as separate processes and follow its log. The test functions share one folder for
 * documents and one HOME tree for started programs, and cleanup() kills what a test has started.
 */
#include "app/desktopshortcut.h"
#include "app/documentwindow.h"
#include "app/fileassociation.h"
#include "app/mainwindow.h"
#include "app/openrequestserver.h"
#include "app/userprivatefolder.h"
#include "common/modalanswer.h"
#include "common/scopedenvironment.h"
#include "core/datacenter.h"
#include "view/mdichild.h"

#include <QAction>
#include <QBuffer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Records what the shell layer hands on instead of opening documents.
class RecordingWindow : public DocumentWindow
{
public:
    // Paths in the order in which they were opened. An accepted request with an empty path also
    // leaves an entry here, so an empty list means that nothing was opened at all.
    QStringList shellDocuments;
    // One entry per drop, holding that drop's whole list: three URLs dropped together give one
    // entry of three paths.
    QList<QStringList> drops;
    bool dropResult = true;
    // Paths that count as open documents.
    QStringList openDocuments;
    // Runs while a document is being opened.
    std::function<void()> whileOpening;

protected:
    // The hook runs before the path is recorded. A test that waits for shellDocuments to fill
    // therefore sees the end of the opening, not its start.
    void openShellDocument(const QString &path) override
    {
        if (whileOpening)
            whileOpening();
        shellDocuments << path;
    }
    // Compares the strings as they stand, so a test has to list an open document in the same
    // spelling in which the window asks for it.
    bool isDocumentOpen(const QString &path) const override { return openDocuments.contains(path); }
    bool openDroppedFiles(const QStringList &paths) override
    {
        drops << paths;
        return dropResult;
    }
};

// One connection to the open-request socket that never blocks the event
// loop the server runs on.
class Client : public QObject
{
public:
    // The signals are connected before the connection is attempted, so that an early answer or an
    // early end is not missed. Results are kept in plain members which the tests poll while the
    // event loop runs.
    explicit Client(const QString &path)
    {
        connect(&socket, &QLocalSocket::readyRead, this, [this] { answer += socket.readAll(); });
        connect(&socket, &QLocalSocket::disconnected, this, [this] { closed = true; });
        socket.connectToServer(path);
    }
    // flush() hands over what the system will take at once, without waiting for the event loop to
    // come round. The socket has to be connected by then, which is why some tests wait for the
    // connected state first.
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }

    QLocalSocket socket;
    // Bytes may arrive in several pieces, so they are appended until the connection ends.
    QByteArray answer;
    bool closed = false;
};

// Answers every message box with OK and keeps their texts, in order.
class WarningCollector : public QObject
{
public:
    // A modal box holds its caller in a nested event loop until it is closed, so nobody outside
    // can answer it. This timer keeps firing inside that loop and answers from there. Modal
    // widgets that are not message boxes are left alone.
    WarningCollector()
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The text is taken before the box is accepted, since its owner may destroy it once
            // the nested loop ends.
            texts << box->text();
            box->accept();
        });
        m_poll.start(5);
    }

    QStringList texts;

private:
    QTimer m_poll;
};

// The zero byte ends the command. Without it the server goes on waiting for more, as the partial
// command in silentClientDoesNotHoldOthers() does until its deadline.
QByteArray command(const QString &path)
{
    return DocumentWindow::openCommand(path).toUtf8() + '\0';
}

// Sends one open request and waits until the server has answered or closed.
bool acknowledged(const QString &socket, const QString &path)
{
    // The client lives just as long as this call, so successive requests use separate connections.
    // The wait is two seconds longer than the server's own deadline: a connection that the server
    // ends at its deadline still ends inside the wait and is told apart from one that hangs.
    Client client(socket);
    client.send(command(path));
    // A socket no one serves fails at once, without a disconnection.
    const bool ended = QTest::qWaitFor(
        [&] { return client.closed || client.socket.state() == QLocalSocket::UnconnectedState; },
        OpenRequestServer::commandTimeoutMs + 2000);
    // Picks up bytes that were still buffered in the socket when the wait ended.
    client.answer += client.socket.readAll();
    // The answer has to match exactly: silence, a cut-off acknowledgement or extra bytes count as
    // a refusal.
    return ended && client.answer == OpenRequestServer::acknowledgement;
}

// Writes a default-constructed document. The file object closes on return, so the content is on
// disk before a caller hands the path to a window or another process.
bool writeDocument(const QString &path)
{
    QFile file(path);
    DataCenter data;
    return file.open(QIODevice::WriteOnly) && data.writeDocument(&file);
}

// Documents can be opened only where the document file code reads what it writes.
bool documentsCanBeOpened()
{
    // Writes a default document into memory and reads it back. The tests that need a really opened
    // document skip themselves when this fails, while those that merely record paths run anyway.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    DataCenter written;
    if (!written.writeDocument(&buffer))
        return false;
    // Writing leaves the position at the end of the buffer; without going back the reader would
    // find no data.
    buffer.seek(0);
    DataCenter read;
    return read.readDocument(&buffer);
}

// Drags `data` onto `window` and drops it there, as the desktop does: the
// drop goes to the widget that accepted the drag.
bool dropOn(QWidget *window, const QMimeData *data)
{
    // The drag enter has to come first, because Qt remembers the widget that accepted it and
    // delivers the drop there. Both events are sent synchronously, so the window has dealt with
    // the drop by the time its state is read.
    const QPoint position(10, 10);
    QDragEnterEvent enter(position, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDropEvent drop(position, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Cleared so that a true result can come only from a handler that accepted the drop.
    drop.setAccepted(false);
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

// A file that cannot be opened gives a null string. Checks that look for some text therefore fail
// for a missing file too, while checks that a text is absent need another check beside them.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Uses lstat, so a symbolic link is reported as a link and not as its target. A missing name gives
// 0, which is none of the types that S_ISREG, S_ISSOCK and S_ISFIFO look for.
mode_t fileMode(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

// Returns standard output followed by error output, trimmed, so that a caller can demand complete
// silence from a validator. A crash is reported as exit code -1, which cannot be confused with a
// successful 0.
QString runTool(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())
        .trimmed();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data
// supplies rows, and its test function runs once per row; initTestCase() runs once before them,
// cleanup() after each run, also when a check has failed.
class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void commandGrammar_data();
    void commandGrammar();
    void commandsWhileBusyAreQueued_data();
    void commandsWhileBusyAreQueued();
    void queueIsDiscardedWhenWindowCloses_data();
    void queueIsDiscardedWhenWindowCloses();
    void acknowledgementPrecedesOpening();
    void requestDuringDataDialogOpensAfterIt();
    void shellCommandOpensDocumentOnce();
    void shellCommandForMissingFileOrFolderWarns_data();
    void shellCommandForMissingFileOrFolderWarns();

    void serverAcknowledgesAndDelivers();
    void hostileClients_data();
    void hostileClients();
    void silentClientDoesNotHoldOthers();
    void connectionsBeyondLimitAreClosed();
    void socketIsPrivate();
    void socketFolder_data();
    void socketFolder();
    void staleSocketIsRecovered();
    void liveServerIsLeftAlone();

    void droppedPaths();
    void dropWithoutUrlsDoesNothing();
    void dropOfFortyFilesOpensFirstThirtyTwo();
    void dropOfFortyMissingFilesWarnsForFirstThirtyTwo();

    void execProgramQuoting_data();
    void execProgramQuoting();
    void associationWrittenOnceAndAfterMove();
    void associationCurrency_data();
    void associationCurrency();
    void iconCacheCurrency_data();
    void iconCacheCurrency();
    void associationFilesAreValid();
    void associationSetsDefaultHandler();
    void plantedLinksAreReplaced_data();
    void plantedLinksAreReplaced();
    void mainWindowRegistersProgram();

    void shortcutCreatedOnceNeverReplaced();
    void shortcutNeedsAbsoluteFolder();
    void shortcutCommandIsSilent();

    void secondInstanceHandsOverRelativePath();
    void staleSocketOfKilledInstance();
    void fifoDoesNotBlockStart_data();
    void fifoDoesNotBlockStart();
    void relativeXdgFoldersAreIgnored_data();
    void relativeXdgFoldersAreIgnored();

private:
    // Just builds the path; the file need not exist, and the tests for missing files rely on that.
    // The folder lasts for the whole run, so names must not be reused where a leftover would
    // matter.
    QString docPath(const QString &name) const { return m_temp.filePath(name); }
    static QProcessEnvironment isolatedEnvironment(const QString &root);
    // Uses the shared m_home tree, so that programs started by one test find each other's socket.
    // Tests that need a tree of their own call launch() with an environment made for them.
    QProcess *startProgram(const QStringList &arguments, const QString &workingFolder = QString());
    QProcess *launch(const QProcessEnvironment &environment, const QStringList &arguments = {},
                     const QString &workingFolder = QString());
    static bool waitForServing(QProcess *process);

    QTemporaryDir m_temp;
    // The two-process tests' own HOME and XDG tree.
    QTemporaryDir m_home;
    // Owns the processes. They have no QObject parent, so cleanup() is what deletes them.
    QList<QProcess *> m_processes;
};

void TestShell::initTestCase()
{
    QVERIFY(m_temp.isValid());
    QVERIFY(m_home.isValid());
    // Test mode moves Qt's standard data and settings locations to separate folders, which keeps
    // the user's own files out of the in-process tests. It has to be on before a path is asked for
    // or a main window is made.
    QStandardPaths::setTestModeEnabled(true);
    // QSettings derives its file from these two names, so they must be set before the object below
    // is built.
    QCoreApplication::setOrganizationName(QStringLiteral("TelvoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("StrelkTest"));
    QSettings().setValue(QStringLiteral("startpage"), QString());
}

void TestShell::cleanup()
{
    // Runs even when a test has returned early from a failed check. Killing a process that has
    // already finished does nothing. Waiting for the end matters because the next test may start a
    // program in the same HOME tree and must not meet the old one there.
    for (QProcess *process : m_processes) {
        process->kill();
        process->waitForFinished(5000);
        delete process;
    }
    // The pointers are dangling by now; left in the list, they would be deleted again after the
    // next test.
    m_processes.clear();
}

// The opens column tells a refused message from an accepted one with an empty path, which the path
// column alone cannot: both have an empty string there.
void TestShell::commandGrammar_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("opens");
    const QString doc = QStringLiteral("/data/slope 1.ovy");
    QTest::newRow("quoted path") << QStringLiteral("[open(\"%1\")]").arg(doc) << doc << true;
    QTest::newRow("name in capitals") << QStringLiteral("[OPEN(\"%1\")]").arg(doc) << doc << true;
    QTest::newRow("mixed case") << QStringLiteral("[oPeN(\"%1\")]").arg(doc) << doc << true;
    QTest::newRow("no quotes") << QStringLiteral("[open(%1)]").arg(doc) << QString() << false;
    QTest::newRow("one quote") << QStringLiteral("[open(\"%1)]").arg(doc) << QString() << false;
    QTest::newRow("other command")
        << QStringLiteral("[close(\"%1\")]").arg(doc) << QString() << false;
    QTest::newRow("trailing text")
        << QStringLiteral("[open(\"%1\")] x").arg(doc) << QString() << false;
    // The command must begin at the first character, so even one leading space makes the message a
    // refused one.
    QTest::newRow("leading text") << QStringLiteral(" [open(\"%1\")]").arg(doc) << QString()
                                  << false;
    QTest::newRow("no brackets") << QStringLiteral("open(\"%1\")").arg(doc) << QString() << false;
    QTest::newRow("empty") << QString() << QString() << false;
    // The path runs from the first quote to the closing quote, parenthesis and bracket at the very
    // end. The same three characters in the middle belong to the path, so this message yields /a/b
    // ("2")].ovy rather than stopping after the 2.
    QTest::newRow("quotes and brackets in path") << QStringLiteral("[open(\"/a/b (\"2\")].ovy\")]")
                                                 << QStringLiteral("/a/b (\"2\")].ovy") << true;
    // An empty path between the quotes is a valid command. Telling the user that there is no such
    // file is left to the opening step.
    QTest::newRow("empty path") << QStringLiteral("[open(\"\")]") << QString() << true;
    QTest::newRow("Chinese path") << QStringLiteral("[open(\"/数据/边坡.ovy\")]")
                                  << QStringLiteral("/数据/边坡.ovy") << true;
}

void TestShell::commandGrammar()
{
    QFETCH(QString, message);
    QFETCH(QString, path);
    QFETCH(bool, opens);
    const QString parsed = DocumentWindow::openCommandPath(message);
    // A refusal is a null string, not an empty one. This needs its own check, because the
    // comparison below treats null and empty as equal.
    QCOMPARE(!parsed.isNull(), opens);
    QCOMPARE(parsed, path);

    RecordingWindow window;
    QCOMPARE(window.handleShellCommand(message), opens);
    // Opened from the event loop, not while the request is taken.
    QVERIFY(window.shellDocuments.isEmpty());
    // Lets the queued opening run. For refused messages the same wait gives a wrongly queued
    // opening the time to show up.
    QTest::qWait(20);
    QCOMPARE(window.shellDocuments, opens ? QStringList { path } : QStringList());
}

void TestShell::commandsWhileBusyAreQueued_data()
{
    QTest::addColumn<QString>("busy");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("alreadyOpen");
    QTest::addColumn<QList<bool>>("answered");
    QTest::addColumn<QStringList>("opened");

    // Deliberately not in alphabetical order, so that opening them sorted would fail the test.
    const QStringList three { QStringLiteral("c.ovy"), QStringLiteral("a.ovy"),
                              QStringLiteral("b.ovy") };
    QTest::newRow("modal dialog: opened in order")
        << QStringLiteral("modal dialog") << three << QStringList()
        << QList<bool> { true, true, true } << three;
    QTest::newRow("disabled window: opened in order")
        << QStringLiteral("disabled") << three << QStringList() << QList<bool> { true, true, true }
        << three;
    // Four requests, two distinct paths: all four are acknowledged, since the senders have nothing
    // more to do, but a.ovy and b.ovy are opened once each, in the order of their first arrival.
    QTest::newRow("a waiting path is not added twice")
        << QStringLiteral("modal dialog")
        << QStringList { QStringLiteral("a.ovy"), QStringLiteral("b.ovy"), QStringLiteral("a.ovy"),
                         QStringLiteral("b.ovy") }
        << QStringList() << QList<bool> { true, true, true, true }
        << QStringList { QStringLiteral("a.ovy"), QStringLiteral("b.ovy") };
    QTest::newRow("the same file spelt another way")
        << QStringLiteral("modal dialog")
        << QStringList { QStringLiteral("a.ovy"), QStringLiteral("sub/../a.ovy") } << QStringList()
        << QList<bool> { true, true } << QStringList { QStringLiteral("a.ovy") };
    // A request for a document that is already open counts as served: it is acknowledged but takes
    // no place in the queue.
    QTest::newRow("an open document is not added")
        << QStringLiteral("modal dialog")
        << QStringList { QStringLiteral("open.ovy"), QStringLiteral("a.ovy") }
        << QStringList { QStringLiteral("open.ovy") } << QList<bool> { true, true }
        << QStringList { QStringLiteral("a.ovy") };

    QStringList many;
    QList<bool> manyAnswers;
    // The loop includes the limit itself, so it makes one request more than the queue holds. The
    // answers are true for indexes below the limit and false for the last, and the expected
    // openings are the list without that last path.
    for (int i = 0; i <= DocumentWindow::maxQueuedRequests; ++i) {
        many << QStringLiteral("doc%1.ovy").arg(i);
        manyAnswers << (i < DocumentWindow::maxQueuedRequests);
    }
    QTest::newRow("the request beyond the limit is refused")
        << QStringLiteral("modal dialog") << many << QStringList() << manyAnswers
        << QStringList(many.mid(0, DocumentWindow::maxQueuedRequests));
}

// Requests sent while the window is busy wait and are opened once it is
// free; each is answered at once.
void TestShell::commandsWhileBusyAreQueued()
{
    QFETCH(QString, busy);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, alreadyOpen);
    QFETCH(QList<bool>, answered);
    QFETCH(QStringList, opened);
    QTemporaryDir folder;
    // The folder has to exist for sub/../a.ovy to lead to the same file as a.ovy on disk.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    const auto inFolder = [&folder](const QStringList &names) {
        QStringList paths;
        for (const QString &name : names)
            paths << folder.filePath(name);
        return paths;
    };
    for (const QString &path : inFolder(requests))
        QVERIFY(writeDocument(path));

    RecordingWindow window;
    window.openDocuments = inFolder(alreadyOpen);
    window.show();
    // Opens the socket. The requests below travel through it and not by a direct call, so the
    // answers are those that a second program would get.
    window.startShellService();
    const QString socket = OpenRequestServer::socketPathFor(window.shellServiceName());
    // show() returns at once even for an application-modal dialog, unlike exec(). The test can go
    // on sending while the program counts as busy.
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    if (busy == QLatin1String("disabled"))
        window.setEnabled(false);
    else
        dialog.show();

    // Each request is answered before the next is sent, which fixes the order of arrival that the
    // opened list is compared with. The event loop runs during these waits, so a window that
    // ignored being busy would already open documents here.
    QList<bool> answers;
    for (const QString &path : inFolder(requests))
        answers << acknowledged(socket, path);
    QCOMPARE(answers, answered);
    QTest::qWait(50);
    QVERIFY(window.shellDocuments.isEmpty());

    // Both kinds of being busy are undone whichever the row used; for the other one it changes
    // nothing.
    window.setEnabled(true);
    dialog.close();
    // The first comparison waits until the list is complete, the second looks again after a pause.
    // A document opened twice would pass the first and fail the second.
    QTRY_COMPARE(window.shellDocuments, inFolder(opened));
    QTest::qWait(50);
    QCOMPARE(window.shellDocuments, inFolder(opened));
}

void TestShell::queueIsDiscardedWhenWindowCloses_data()
{
    // Requests a and b are sent before the point where the window may close, c after it. If the
    // window stays, all three are opened; if it closes, c is refused and the two that were
    // acknowledged earlier are dropped.
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("window stays") << false
                                  << QStringList { QStringLiteral("/a.ovy"),
                                                   QStringLiteral("/b.ovy"),
                                                   QStringLiteral("/c.ovy") };
    QTest::newRow("window closes") << true << QStringList();
}

void TestShell::queueIsDiscardedWhenWindowCloses()
{
    QFETCH(bool, closes);
    QFETCH(QStringList, opened);
    RecordingWindow window;
    window.show();
    window.startShellService();
    const QString socket = OpenRequestServer::socketPathFor(window.shellServiceName());
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // These files do not exist. That does not matter here, as the recording window notes the path
    // without touching the disk.
    QVERIFY(acknowledged(socket, QStringLiteral("/a.ovy")));
    QVERIFY(acknowledged(socket, QStringLiteral("/b.ovy")));

    if (closes)
        QVERIFY(window.close());
    // A closing program takes nothing more: the sender opens it itself.
    QCOMPARE(acknowledged(socket, QStringLiteral("/c.ovy")), !closes);
    // Closing the dialog removes the reason to wait. A queue that had survived the closing of the
    // window would be worked off now.
    dialog.close();
    // When nothing is expected this comparison passes at once, so for the closing case the proof
    // lies in the pause and the second look.
    QTRY_COMPARE(window.shellDocuments, opened);
    QTest::qWait(100);
    QCOMPARE(window.shellDocuments, opened);
}

// A sender waits only so long for the answer; opening a large document
// must not hold it back.
void TestShell::acknowledgementPrecedesOpening()
{
    RecordingWindow window;
    window.startShellService();
    // Opening takes 3000 ms and the sender waits 1500 ms. The sender can get its answer in time
    // only if that goes out before the opening begins.
    const int openingMs = 3000;
    // Sleeping blocks the thread on which the server runs, so nothing can be sent while the
    // document is being opened, just as with a slow load.
    window.whileOpening = [openingMs] { QThread::msleep(openingMs); };
    const QString service = window.shellServiceName();
    // Written by the sending thread and read by this one. The -1 differs from the 1 expected after
    // an acknowledgement, so an unset result cannot pass.
    std::atomic<int> answer { -1 };
    // sendCommand() waits for its answer, and the server needs this thread's event loop to give
    // one. Called from here it would wait for itself, hence a thread of its own.
    std::thread sender([&] {
        answer = OpenRequestServer::sendCommand(
            service, DocumentWindow::openCommand(QStringLiteral("/large.ovy")), openingMs / 2);
    });
    QTRY_VERIFY_WITH_TIMEOUT(!window.shellDocuments.isEmpty(), openingMs * 3);
    // The join comes before the answer is read and before the locals that the thread refers to go
    // out of scope.
    sender.join();
    QCOMPARE(answer.load(), 1);
    QCOMPARE(window.shellDocuments, QStringList { QStringLiteral("/large.ovy") });
}

// The desktop's request for a document arrives while the data dialog runs.
void TestShell::requestDuringDataDialogOpensAfterIt()
{
    if (!documentsCanBeOpened())
        QSKIP("this build cannot read document files yet");
    const QString path = docPath(QStringLiteral("during-dialog.ovy"));
    QVERIFY(writeDocument(path));
    MainWindow window;
    window.show();
    auto *area = window.findChild<QMdiArea *>(QStringLiteral("mdiArea"));
    window.findChild<QAction *>(QStringLiteral("actNew"))->trigger();
    MdiChild *edited = window.activeDocument();
    QVERIFY(edited);

    bool answered = false;
    // Stays -1 if the timer never met the dialog, which cannot be mistaken for a real number of
    // windows.
    int windowsMeanwhile = -1;
    // Triggering the data action returns after its dialog has closed, so whatever is to happen
    // meanwhile must be started beforehand. The timer fires inside the dialog's event loop, sends
    // the request, counts the windows and then rejects the dialog.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped first, because the two waits below run the event loop and would otherwise let
        // this same function start again inside itself.
        poll.stop();
        answered = acknowledged(OpenRequestServer::socketPathFor(window.shellServiceName()), path);
        // Leaves time for a premature opening, which the count below would show as a second
        // window.
        QTest::qWait(100);
        windowsMeanwhile = area->subWindowList().size();
        dialog->reject();
    });
    poll.start(10);
    window.findChild<QAction *>(QStringLiteral("actData"))->trigger();
    QVERIFY(answered);
    QCOMPARE(windowsMeanwhile, 1);
    // One window from the new document and one from the request, which is opened after the dialog
    // has gone.
    QTRY_COMPARE(area->subWindowList().size(), 2);
    QVERIFY(window.activeDocument() != edited);
    // The open document holds the canonical path. The folder for temporary files may be reached
    // through a link, so comparing with the path as written could fail.
    QCOMPARE(window.activeDocument()->currentFile(), QFileInfo(path).canonicalFilePath());
}

void TestShell::shellCommandOpensDocumentOnce()
{
    if (!documentsCanBeOpened())
        QSKIP("this build cannot read document files yet");
    const QString path = docPath(QStringLiteral("once.ovy"));
    QVERIFY(writeDocument(path));
    MainWindow window;
    window.show();
    auto *area = window.findChild<QMdiArea *>(QStringLiteral("mdiArea"));
    // Both requests are taken before the event loop runs, so the first document is not open yet
    // when the second request arrives. The same path in a command spelt in capitals must still
    // lead to one window.
    QVERIFY(window.handleShellCommand(DocumentWindow::openCommand(path)));
    QVERIFY(window.handleShellCommand(QStringLiteral("[OPEN(\"%1\")]").arg(path)));
    QTRY_VERIFY(window.activeDocument());
    QTest::qWait(50);
    QCOMPARE(area->subWindowList().size(), 1);
    QCOMPARE(window.activeDocument()->currentFile(), QFileInfo(path).canonicalFilePath());
}

void TestShell::shellCommandForMissingFileOrFolderWarns_data()
{
    // The message holds a placeholder that the test fills with the path. For the empty path the
    // quotes in the expected text have nothing between them.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << docPath(QStringLiteral("missing.ovy")) << "\"%1\"文件不存在";
    QTest::newRow("folder") << m_temp.path() << "\"%1\"是文件夹，不是数据文件";
    QTest::newRow("empty path") << QString() << "\"%1\"文件不存在";
}

void TestShell::shellCommandForMissingFileOrFolderWarns()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    MainWindow window;
    window.show();
    auto *area = window.findChild<QMdiArea *>(QStringLiteral("mdiArea"));
    // Has to exist before the event loop runs again, since the warning is modal and would wait for
    // a click that nobody gives.
    ModalAnswer answer(ModalAnswer::clickButton(QStringLiteral("OK")));
    // Returns true although there is no document to open: the command itself is well formed. The
    // warning appears later, from the event loop.
    QVERIFY(window.handleShellCommand(DocumentWindow::openCommand(path)));
    QTRY_VERIFY(answer.answered());
    QCOMPARE(answer.dialogTitle(), QStringLiteral("岚石赤平投影"));
    QCOMPARE(answer.dialogText(), message.arg(path));
    QVERIFY(area->subWindowList().isEmpty());
}

void TestShell::serverAcknowledgesAndDelivers()
{
    // Created with new so that the test can delete it and then look at what is left of the socket.
    auto *window = new RecordingWindow;
    window->startShellService();
    QVERIFY(window->isServingShell());
    const QString socket = OpenRequestServer::socketPathFor(window->shellServiceName());
    // The name is not the application name set in initTestCase(). It also differs from
    // STRELK-system, under which the started programs serve, so the two do not meet.
    QCOMPARE(window->shellServiceName(), QStringLiteral("tst_shell-system"));

    Client client(socket);
    client.send(command(QStringLiteral("/路径/a b.ovy")));
    QTRY_VERIFY(client.closed);
    QCOMPARE(client.answer, OpenRequestServer::acknowledgement);
    QTRY_COMPARE(window->shellDocuments, QStringList { QStringLiteral("/路径/a b.ovy") });

    // The window takes its socket with it.
    QVERIFY(QFileInfo::exists(socket));
    delete window;
    QVERIFY(!QFileInfo::exists(socket));
}

void TestShell::hostileClients_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("acknowledged");
    QTest::addColumn<QStringList>("opened");

    QByteArray garbage;
    // The values run from 1 to 251 and so contain no zero: i = 0 gives 1, and i = 1 gives 7919 mod
    // 251 + 1 = 139. The one terminator is the one added below, so the server sees a single
    // message of 4096 bytes.
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919) % 251 + 1));
    // No byte is sent, so this connection ends when the server's deadline passes, not because of
    // its content.
    QTest::newRow("nothing sent") << QByteArray() << false << QStringList();
    // Four times the permitted length and no terminator: the server has to give up without having
    // seen the end of a command.
    QTest::newRow("huge without end")
        << QByteArray(4 * OpenRequestServer::maxCommandBytes, 'x') << false << QStringList();
    // The path alone is as long as a whole command may be, so together with the text around it the
    // command is over the limit although it is well formed and terminated.
    QTest::newRow("huge open command")
        << command(QString(OpenRequestServer::maxCommandBytes, QLatin1Char('a'))) << false
        << QStringList();
    QTest::newRow("binary garbage") << garbage + '\0' << false << QStringList();
    // The two bytes that are not valid UTF-8 become one replacement character each. The command
    // still parses, so it is acknowledged and the altered path is handed on.
    QTest::newRow("invalid UTF-8 in path") << QByteArray("[open(\"/a\xff\xfe.ovy\")]")
            + '\0' << true << QStringList { QStringLiteral("/a\uFFFD\uFFFD.ovy") };
    // A connection carries one command. What follows the first terminator is neither opened nor
    // answered.
    QTest::newRow("two commands on one connection")
        << command(QStringLiteral("/first.ovy")) + command(QStringLiteral("/second.ovy")) << true
        << QStringList { QStringLiteral("/first.ovy") };
    QTest::newRow("unquoted") << QByteArray("[open(/a.ovy)]") + '\0' << false << QStringList();
}

void TestShell::hostileClients()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, acknowledged);
    QFETCH(QStringList, opened);
    RecordingWindow window;
    window.startShellService();
    QVERIFY(window.isServingShell());
    Client client(OpenRequestServer::socketPathFor(window.shellServiceName()));
    // Sending needs an established connection. Without this wait a payload might not reach the
    // server, and the refusals would prove nothing.
    QTRY_COMPARE(client.socket.state(), QLocalSocket::ConnectedState);
    client.send(payload);
    // Every connection ends, at the latest when its deadline passes.
    QTRY_VERIFY_WITH_TIMEOUT(client.closed, OpenRequestServer::commandTimeoutMs + 2000);
    QCOMPARE(client.answer == OpenRequestServer::acknowledgement, acknowledged);
    // A refused command must not turn up later either, so the event loop gets time to deliver it.
    QTest::qWait(50);
    QCOMPARE(window.shellDocuments, opened);
}

void TestShell::silentClientDoesNotHoldOthers()
{
    RecordingWindow window;
    window.startShellService();
    const QString socket = OpenRequestServer::socketPathFor(window.shellServiceName());
    // Two connections that give the server nothing to finish: one sends no byte, the other stops
    // inside the path. They are opened first, so a server handling one client after another would
    // be stuck on them.
    Client silent(socket);
    Client partial(socket);
    partial.send("[open(\"/never");
    QTRY_COMPARE(partial.socket.state(), QLocalSocket::ConnectedState);

    Client client(socket);
    client.send(command(QStringLiteral("/b.ovy")));
    QTRY_VERIFY_WITH_TIMEOUT(client.closed, 1000);
    QCOMPARE(client.answer, OpenRequestServer::acknowledgement);
    QTRY_COMPARE(window.shellDocuments, QStringList { QStringLiteral("/b.ovy") });
    // Both idle connections are still open here, so the third client was answered while they were
    // waiting and not because their deadline had passed.
    QVERIFY(!silent.closed);
    QVERIFY(!partial.closed);
    QTRY_VERIFY_WITH_TIMEOUT(silent.closed && partial.closed,
                             OpenRequestServer::commandTimeoutMs + 2000);
    // The unfinished command is thrown away with its connection and not carried out as far as it
    // got.
    QCOMPARE(window.shellDocuments, QStringList { QStringLiteral("/b.ovy") });
}

void TestShell::connectionsBeyondLimitAreClosed()
{
    OpenRequestServer server(QStringLiteral("limit-test"));
    QVERIFY(server.listen());
    QList<Client *> idle;
    // Takes up every permitted place with a client that sends nothing. Waiting for the connection
    // and a little longer lets the server accept them one by one, so that the next client is
    // surely the one too many.
    for (int i = 0; i < OpenRequestServer::maxConnections; ++i) {
        idle << new Client(server.socketPath());
        QTRY_COMPARE(idle.last()->socket.state(), QLocalSocket::ConnectedState);
        QTest::qWait(20);
    }
    Client extra(server.socketPath());
    // Half the deadline: the extra client has to be closed because of the limit, before a timeout
    // could be the reason.
    QTRY_VERIFY_WITH_TIMEOUT(extra.closed, OpenRequestServer::commandTimeoutMs / 2);
    // The newcomer is turned away; nobody already connected loses a place.
    for (Client *client : idle)
        QVERIFY(!client->closed);
    qDeleteAll(idle);
}

void TestShell::socketIsPrivate()
{
    OpenRequestServer server(QStringLiteral("private-test"));
    QVERIFY(server.listen());
    const QString folder = QFileInfo(server.socketPath()).absolutePath();
    QVERIFY(isUserPrivateFolder(folder));
    struct stat info;
    QCOMPARE(::lstat(QFile::encodeName(server.socketPath()).constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_uid, ::geteuid());
    // The mask 077 covers the rights of the group and of others. A socket with mode 0600 leaves 0
    // here, one with 0755 would leave 055.
    QCOMPARE(info.st_mode & 077, mode_t(0));

    const QString path = server.socketPath();
    server.close();
    QVERIFY(!QFileInfo::exists(path));
}

void TestShell::socketFolder_data()
{
    QTest::addColumn<QString>("setup");
    // Names the place expected to be chosen. The null string in the last row means that no place
    // will do and no socket path is given.
    QTest::addColumn<QString>("folder");
    QTest::newRow("private runtime folder") << QStringLiteral("runtime 0700") << "runtime";
    QTest::newRow("runtime folder open to others") << QStringLiteral("runtime 0755") << "temporary";
    QTest::newRow("no runtime folder") << QStringLiteral("unset") << "temporary";
    QTest::newRow("temporary folder taken, open to others")
        << QStringLiteral("taken 0755") << "cache";
    QTest::newRow("temporary folder is a link") << QStringLiteral("link") << "cache";
    QTest::newRow("temporary folder squatted by another user")
        << QStringLiteral("another user") << "cache";
    QTest::newRow("cache folder named relatively")
        << QStringLiteral("relative cache") << "home cache";
    QTest::newRow("cache folder open to others") << QStringLiteral("open cache") << QString();
}

// The open-request socket and the CAD files share the folder: the user's
// runtime folder, else our own in the temporary folder, else, when someone
// holds that name, our own in the user's cache folder, named for the host.
void TestShell::socketFolder()
{
    QFETCH(QString, setup);
    QFETCH(QString, folder);
    QTemporaryDir scratch;
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    const QString tmp = scratch.filePath(QStringLiteral("tmp"));
    const QString cache = scratch.filePath(QStringLiteral("cache"));
    const QString home = scratch.filePath(QStringLiteral("home"));
    // The cache folder is not created here, so in the rows that end up there the code under test
    // has to make it. The runtime folder gets mode 0700 or 0755 below, which decides whether it
    // counts as private.
    QVERIFY(QDir().mkpath(runtime) && QDir().mkpath(tmp) && QDir().mkpath(home));
    ::chmod(QFile::encodeName(runtime).constData(),
            setup == QLatin1String("runtime 0755") ? 0755 : 0700);
    // Our own name in the temporary folder ends in the user's number: user 1000 gets strelk-1000.
    // The rows below occupy exactly this name in different ways.
    const QString temporary = tmp + QStringLiteral("/strelk-") + QString::number(::geteuid());
    if (setup == QLatin1String("another user")) {
        if (::geteuid() != 0)
            QSKIP("only root can make a folder another user's; run as root to see this case");
        const passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        QVERIFY(QDir().mkpath(temporary));
        QCOMPARE(::chown(QFile::encodeName(temporary).constData(), nobody->pw_uid, nobody->pw_gid),
                 0);
    } else if (setup == QLatin1String("taken 0755") || setup == QLatin1String("relative cache")
               || setup == QLatin1String("open cache")) {
        // Mode 0755 lets others read the folder, so it is passed over. The two rows about the
        // cache folder need the name occupied as well, or the search would end here and never get
        // to the cache.
        QVERIFY(QDir().mkpath(temporary));
        ::chmod(QFile::encodeName(temporary).constData(), 0755);
    } else if (setup == QLatin1String("link")) {
        // The link leads to the runtime folder, which belongs to the user and has mode 0700. The
        // target would pass, so it is the link itself that makes this place unusable.
        QVERIFY(QFile::link(runtime, temporary));
    }
    if (setup == QLatin1String("open cache")) {
        QVERIFY(QDir().mkpath(cache));
        ::chmod(QFile::encodeName(cache).constData(), 0777);
    }
    const bool unset
        = setup != QLatin1String("runtime 0700") && setup != QLatin1String("runtime 0755");
    // These four are named objects, not temporaries, because the changed variables have to hold
    // for the path lookup and also for the server started at the end.
    const ScopedEnvironment runtimeVariable("XDG_RUNTIME_DIR",
                                            unset ? QByteArray() : QFile::encodeName(runtime));
    const ScopedEnvironment tmpVariable("TMPDIR", QFile::encodeName(tmp));
    const ScopedEnvironment homeVariable("HOME", QFile::encodeName(home));
    const ScopedEnvironment cacheVariable(
        "XDG_CACHE_HOME",
        setup == QLatin1String("relative cache") ? QByteArray("cache") : QFile::encodeName(cache));

    const QString path = OpenRequestServer::socketPathFor(QStringLiteral("svc"));
    QCOMPARE(!path.isEmpty(), !folder.isEmpty());
    if (folder.isEmpty())
        return;
    // The runtime folder is missing here on purpose: there the socket lies directly in the folder,
    // while in the other places it lies in a subfolder of our own.
    const QMap<QString, QString> parents { { QStringLiteral("temporary"), tmp },
                                           { QStringLiteral("cache"), cache },
                                           { QStringLiteral("home cache"),
                                             home + QStringLiteral("/.cache") } };
    const QFileInfo socketFolder(QFileInfo(path).path());
    if (folder == QLatin1String("runtime")) {
        QCOMPARE(socketFolder.filePath(), runtime);
    } else {
        QCOMPARE(socketFolder.path(), parents.value(folder));
        QCOMPARE(fileMode(socketFolder.filePath()) & 0777, mode_t(0700));
        QVERIFY(isUserPrivateFolder(socketFolder.filePath()));
    }
    if (folder.endsWith(QLatin1String("cache"))) {
        // Named for the machine, so that homes shared across machines keep
        // each machine's instances apart.
        const QString host = QSysInfo::machineHostName();
        QVERIFY(socketFolder.fileName().startsWith(QStringLiteral("strelk-")));
        // The exact name is compared for host names made of letters, digits, dots and hyphens. For
        // other names just the prefix checked above is required.
        if (QRegularExpression(QStringLiteral("^[A-Za-z0-9.-]+$")).match(host).hasMatch())
            QCOMPARE(socketFolder.fileName(), QStringLiteral("strelk-") + host);
    }
    // The path must be usable and not merely well chosen, so a server really listens there.
    OpenRequestServer server(QStringLiteral("svc"));
    QVERIFY(server.listen());
    QCOMPARE(server.socketPath(), path);
    // Every instance tries the same places in the same order and finds the same socket.
    QCOMPARE(OpenRequestServer::socketPathFor(QStringLiteral("svc")), path);
}

void TestShell::staleSocketIsRecovered()
{
    const QString path = OpenRequestServer::socketPathFor(QStringLiteral("stale-test"));
    QVERIFY(!path.isEmpty());
    // A socket file whose owner is gone, as a killed instance leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zero-initialised, and qstrncpy() below ends the string within the given size, so the address
    // is properly terminated.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path));
    // bind() creates the file. Closing the descriptor does not remove it, so a name is left behind
    // with no one to answer on it.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(path));

    OpenRequestServer server(QStringLiteral("stale-test"));
    QVERIFY(server.listen());
    QStringList received;
    // The return value decides the answer: true makes the server acknowledge the command.
    server.setCommandHandler([&received](const QString &message) {
        received << message;
        return true;
    });
    Client client(path);
    client.send(command(QStringLiteral("/c.ovy")));
    QTRY_VERIFY(client.closed);
    QCOMPARE(client.answer, OpenRequestServer::acknowledgement);
    // The handler gets the command without its terminator, so it equals what openCommand() built.
    QCOMPARE(received, QStringList { DocumentWindow::openCommand(QStringLiteral("/c.ovy")) });
}

void TestShell::liveServerIsLeftAlone()
{
    OpenRequestServer first(QStringLiteral("live-test"));
    first.setCommandHandler([](const QString &) { return true; });
    QVERIFY(first.listen());
    OpenRequestServer second(QStringLiteral("live-test"));
    // The second server refuses to listen instead of taking the name over. The client below then
    // shows that the first one's socket file is still in place and works, which isListening()
    // alone would not prove.
    QVERIFY(!second.listen());
    QVERIFY(first.isListening());
    Client client(first.socketPath());
    client.send(command(QStringLiteral("/d.ovy")));
    QTRY_VERIFY(client.closed);
    QCOMPARE(client.answer, OpenRequestServer::acknowledgement);
}

void TestShell::droppedPaths()
{
    const QList<QUrl> urls { QUrl::fromLocalFile(QStringLiteral("/a/一.ovy")),
                             QUrl(QStringLiteral("https://example.org/b.ovy")),
                             QUrl::fromLocalFile(QStringLiteral("/c d.ovy")) };
    // A URL that is not a local file becomes an empty path and is not left out. The list keeps its
    // length and order, so later steps can still report on that item.
    QCOMPARE(DocumentWindow::droppedFilePaths(urls),
             (QStringList { QStringLiteral("/a/一.ovy"), QString(), QStringLiteral("/c d.ovy") }));

    RecordingWindow window;
    QMimeData data;
    data.setUrls(urls);
    // The same drop is made twice, with the window reporting success and then failure. The event's
    // accepted state has to follow, since that is what the source of the drag is told.
    for (const bool result : { true, false }) {
        window.dropResult = result;
        QCOMPARE(dropOn(&window, &data), result);
    }
    QCOMPARE(window.drops.size(), 2);
    QCOMPARE(window.drops.first().size(), 3);
}

void TestShell::dropWithoutUrlsDoesNothing()
{
    RecordingWindow window;
    QMimeData data;
    // The text looks like a path but is offered as plain text, so the drag is not accepted and no
    // drop reaches openDroppedFiles().
    data.setText(QStringLiteral("/a.ovy"));
    QVERIFY(!dropOn(&window, &data));
    QVERIFY(window.drops.isEmpty());
}

void TestShell::dropOfFortyFilesOpensFirstThirtyTwo()
{
    QList<QUrl> urls;
    QStringList paths;
    for (int i = 0; i < 40; ++i) {
        // Padded to two digits, as in drop07.ovy, so that the names sort in the order in which
        // they are dropped.
        paths << docPath(QStringLiteral("drop%1.ovy").arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(writeDocument(paths.last()));
        urls << QUrl::fromLocalFile(paths.last());
    }
    RecordingWindow recorder;
    QMimeData data;
    data.setUrls(urls);
    QVERIFY(dropOn(&recorder, &data));
    QCOMPARE(recorder.drops.size(), 1);
    QCOMPARE(recorder.drops.first(), paths.mid(0, DocumentWindow::maxDroppedFiles));

    // Stands after the check with the recording window, so that the limit is tested even where
    // documents cannot be read.
    if (!documentsCanBeOpened())
        QSKIP("this build cannot read document files yet");
    MainWindow window;
    window.show();
    QVERIFY(dropOn(&window, &data));
    QStringList opened;
    // Asked for in the order of creation, because the comparison also shows that the files are
    // opened in the order of the drop.
    for (QMdiSubWindow *sub : window.findChild<QMdiArea *>(QStringLiteral("mdiArea"))
                                  ->subWindowList(QMdiArea::CreationOrder))
        opened << qobject_cast<MdiChild *>(sub->widget())->currentFile();
    QStringList expected;
    // The 32 is written out here, which pins the limit's value. The check with the recorder above
    // would follow the constant wherever it went.
    for (const QString &path : paths.mid(0, 32))
        expected << QFileInfo(path).canonicalFilePath();
    QCOMPARE(opened, expected);
}

void TestShell::dropOfFortyMissingFilesWarnsForFirstThirtyTwo()
{
    // The remote URL comes first and turns into an empty path, which is warned about like a
    // missing file and uses up one of the 32 places. The expected warnings are thus the empty one
    // and those for gone1 to gone31.
    QList<QUrl> urls { QUrl(QStringLiteral("https://example.org/remote.ovy")) };
    QStringList expected { QStringLiteral("\"\"文件不存在") };
    for (int i = 1; i < 40; ++i) {
        const QString path = docPath(QStringLiteral("gone%1.ovy").arg(i));
        urls << QUrl::fromLocalFile(path);
        expected << QStringLiteral("\"%1\"文件不存在").arg(path);
    }
    QMimeData data;
    data.setUrls(urls);
    MainWindow window;
    window.show();
    // Must be running before the drop: the boxes appear while the drop event is being handled, one
    // after another, and the call returns after the last has been answered.
    WarningCollector warnings;
    QVERIFY(!dropOn(&window, &data));
    QCOMPARE(warnings.texts, expected.mid(0, DocumentWindow::maxDroppedFiles));
    QVERIFY(window.findChild<QMdiArea *>(QStringLiteral("mdiArea"))->subWindowList().isEmpty());
}

void TestShell::execProgramQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << QStringLiteral("/opt/strelk/STRELK")
                           << QStringLiteral("\"/opt/strelk/STRELK\"");
    QTest::newRow("space and Chinese") << QStringLiteral("/home/张/my apps/STRELK")
                                       << QStringLiteral("\"/home/张/my apps/STRELK\"");
    // Two rules apply in turn. Inside the quotes a quote, dollar sign or backtick gets a
    // backslash; then the desktop file's own string rule doubles that backslash. So $ becomes \$
    // and then \\$.
    QTest::newRow("quote dollar backtick")
        << QStringLiteral("/a\"b$c`d/STRELK") << QStringLiteral("\"/a\\\\\"b\\\\$c\\\\`d/STRELK\"");
    // The same two steps turn one backslash into four: the quoting makes two of it, and the string
    // rule doubles both.
    QTest::newRow("backslash") << QStringLiteral("/a\\b/STRELK")
                               << QStringLiteral("\"/a\\\\\\\\b/STRELK\"");
    // A percent sign starts a field code such as %F in an Exec line, so one that belongs to the
    // path is doubled.
    QTest::newRow("percent") << QStringLiteral("/100%/STRELK")
                             << QStringLiteral("\"/100%%/STRELK\"");
    // A path with a line break gives no Exec value at all, since the break would end the line in
    // the entry.
    QTest::newRow("newline") << QStringLiteral("/a\nb/STRELK") << QString();
}

void TestShell::execProgramQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(FileAssociation::execProgram(path), exec);
}

namespace {

// Ties the registration to a folder of the test's choosing. The program path need not exist, since
// it is merely written into the entry.
FileAssociation testAssociation(const QString &dataFolder, const QString &program,
                                int iconIndex = 1)
{
    FileAssociation association(QStringLiteral("STRELK.File.20"),
                                QStringLiteral("STRELK Document File"), QStringLiteral(".ovy"),
                                iconIndex);
    association.setDataFolder(dataFolder);
    association.setProgramPath(program);
    association.setProgramName(QStringLiteral("岚石赤平投影"));
    // The icon index counts from 0 in this list: the default 1 picks document.png, while 0 would
    // make the program's picture the document icon too.
    association.setIcons(
        { QStringLiteral(":/res/strelk.png"), QStringLiteral(":/res/document.png") });
    return association;
}

// What the program does at every start.
void startWith(const FileAssociation &association)
{
    if (!association.isCurrent())
        association.write();
}

} // namespace

void TestShell::associationWrittenOnceAndAfterMove()
{
    // Registers the compiled-in icons named by the :/res paths, which resources kept in a static
    // library need. Calling it again in the other tests does no harm.
    Q_INIT_RESOURCE(res);
    QTemporaryDir data;
    const FileAssociation first = testAssociation(data.path(), QStringLiteral("/opt/a b/STRELK"));
    QVERIFY(!first.isCurrent());
    QVERIFY(first.write());
    QVERIFY(first.isCurrent());
    QCOMPARE(first.mimeType(), QStringLiteral("application/x-strelk-file-20"));
    QCOMPARE(first.desktopEntryName(), QStringLiteral("strelk-file-20.desktop"));
    QVERIFY(readAll(first.desktopEntryPath())
                .contains(QStringLiteral("\nExec=\"/opt/a b/STRELK\" %F\n")));

    // A mark the program never writes shows whether the entry was rewritten.
    QFile entry(first.desktopEntryPath());
    QVERIFY(entry.open(QIODevice::Append));
    entry.write("# mark\n");
    entry.close();
    // A new object with the same values, as a second start would make. It knows nothing of the
    // first write, so it has to judge by the files on disk.
    startWith(testAssociation(data.path(), QStringLiteral("/opt/a b/STRELK")));
    QVERIFY(readAll(first.desktopEntryPath()).contains(QStringLiteral("# mark")));

    const FileAssociation moved
        = testAssociation(data.path(), QStringLiteral("/usr/local/bin/STRELK"));
    QVERIFY(!moved.isCurrent());
    startWith(moved);
    const QString rewritten = readAll(first.desktopEntryPath());
    // The missing mark shows that the old entry was written anew and not just altered in one line.
    QVERIFY(!rewritten.contains(QStringLiteral("# mark")));
    QVERIFY(rewritten.contains(QStringLiteral("\nExec=\"/usr/local/bin/STRELK\" %F\n")));
    QVERIFY(moved.isCurrent());
    // Both objects look at the same files, and these now name the moved program, so the
    // association with the old path is out of date.
    QVERIFY(!first.isCurrent());
}

void TestShell::associationCurrency_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("current");
    QTest::newRow("as written") << QString() << true;
    QTest::newRow("icon key removed") << QStringLiteral("remove icon key") << false;
    QTest::newRow("other icon index") << QStringLiteral("other index") << false;
    QTest::newRow("package removed") << QStringLiteral("remove package") << false;
    QTest::newRow("entry removed") << QStringLiteral("remove entry") << false;
    QTest::newRow("entry unreadable garbage") << QStringLiteral("garbage") << false;
    QTest::newRow("entry hidden from the menu") << QStringLiteral("hide entry") << false;
}

void TestShell::associationCurrency()
{
    QFETCH(QString, change);
    QFETCH(bool, current);
    Q_INIT_RESOURCE(res);
    QTemporaryDir data;
    const QString program = QStringLiteral("/opt/STRELK");
    FileAssociation association = testAssociation(data.path(), program);
    QVERIFY(association.write());
    if (change == QLatin1String("remove icon key")) {
        QString text = readAll(association.desktopEntryPath());
        text.remove(QRegularExpression(QStringLiteral("X-Strelk-DocumentIcon=1\n")));
        QFile file(association.desktopEntryPath());
        // Opening for writing empties the file first. Like the other file objects in these
        // branches, this one closes at the end of its block, so the change is on disk before
        // isCurrent() reads it.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    } else if (change == QLatin1String("other index")) {
        // Here the files stay as they are and the wanted state changes: they were written for
        // index 1 and are compared with index 0.
        association = testAssociation(data.path(), program, 0);
    } else if (change == QLatin1String("remove package")) {
        QVERIFY(QFile::remove(association.mimePackagePath()));
    } else if (change == QLatin1String("remove entry")) {
        QVERIFY(QFile::remove(association.desktopEntryPath()));
    } else if (change == QLatin1String("garbage")) {
        QFile file(association.desktopEntryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // None of these bytes can occur in valid UTF-8, and the file is far bigger than a real
        // entry. The check must come back with a plain no.
        file.write(QByteArray(200000, '\xff'));
    } else if (change == QLatin1String("hide entry")) {
        QFile file(association.desktopEntryPath());
        QVERIFY(file.open(QIODevice::Append));
        file.write("NoDisplay=true\n");
    }
    if (change.isEmpty()) {
        // The program has a place in the applications menu.
        const QStringList lines = readAll(association.desktopEntryPath()).split(QLatin1Char('\n'));
        QVERIFY(!lines.contains(QStringLiteral("NoDisplay=true")));
        QVERIFY(lines.contains(QStringLiteral("Categories=Science;Geoscience;")));
    }
    QCOMPARE(association.isCurrent(), current);
}

void TestShell::iconCacheCurrency_data()
{
    // Apart from the two special cases, the text is a folder below the theme whose time is moved
    // forward. A dot stands for the theme folder itself.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("current");
    QTest::newRow("refreshed") << QString() << true;
    QTest::newRow("never built") << QStringLiteral("no cache") << false;
    QTest::newRow("icon folder changed since") << QStringLiteral("48x48/apps") << false;
    QTest::newRow("size folder changed since") << QStringLiteral("256x256") << false;
    QTest::newRow("theme folder changed since") << QStringLiteral(".") << false;
    QTest::newRow("a folder in place of the cache") << QStringLiteral("folder") << false;
}

// Readers use the theme's icon cache only while no folder it covers is newer;
// the program refreshes it at start when it is not current.
void TestShell::iconCacheCurrency()
{
    QFETCH(QString, change);
    QFETCH(bool, current);
    Q_INIT_RESOURCE(res);
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gtk-update-icon-cache")).isEmpty(),
             "gtk-update-icon-cache is missing");
    QTemporaryDir data;
    const FileAssociation association = testAssociation(data.path(), QStringLiteral("/opt/STRELK"));
    QVERIFY(association.write());
    // Writing the icons does not build the cache. That is a separate step, so a fresh association
    // is not current in this respect.
    QVERIFY(!association.iconCacheCurrent());
    const QString hicolor = data.path() + QStringLiteral("/icons/hicolor");
    const QString cache = hicolor + QStringLiteral("/icon-theme.cache");
    if (change == QLatin1String("folder")) {
        // Makes a folder with the cache file's name, so a check that merely asked whether the name
        // exists would be fooled.
        QVERIFY(QDir().mkpath(cache));
    } else if (change != QLatin1String("no cache")) {
        association.refreshIconCache();
        // The result is polled for up to 15 seconds, so the refresh may finish after its call has
        // returned. The rows that change something start from a cache known to be current.
        QTRY_VERIFY_WITH_TIMEOUT(association.iconCacheCurrent(), 15000);
        if (!change.isEmpty()) {
            // Changed a moment after the cache was written.
            const QString folder = QDir(hicolor).filePath(change);
            // Access and modification time, both five seconds ahead. The gap is wide enough that
            // the folder is clearly newer than the cache even where times are stored in whole
            // seconds.
            const timeval later[2] = { { time(nullptr) + 5, 0 }, { time(nullptr) + 5, 0 } };
            QCOMPARE(::utimes(QFile::encodeName(folder).constData(), later), 0);
        }
    }
    QCOMPARE(association.iconCacheCurrent(), current);
}

void TestShell::associationFilesAreValid()
{
    Q_INIT_RESOURCE(res);
    QTemporaryDir data;
    const FileAssociation association = testAssociation(data.path(), QStringLiteral("/opt/STRELK"));
    QVERIFY(association.write());

    const QString validator
        = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    QVERIFY2(!validator.isEmpty(), "desktop-file-utils is missing");
    int exitCode = -1;
    const QString report = runTool(validator, { association.desktopEntryPath() }, &exitCode);
    // An exit code of 0 is not enough: the validator's warnings and hints fail the test as well,
    // with its report as the message.
    QVERIFY2(exitCode == 0 && report.isEmpty(), qPrintable(report));

    QFile package(association.mimePackagePath());
    QVERIFY(package.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&package);
    // Collects one value per kind of element; a repeated element would replace the earlier value.
    QMap<QString, QString> found;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("mime-type"))
            found.insert(QStringLiteral("type"),
                         attributes.value(QStringLiteral("type")).toString());
        else if (xml.name() == QLatin1String("sub-class-of"))
            found.insert(QStringLiteral("parent"),
                         attributes.value(QStringLiteral("type")).toString());
        else if (xml.name() == QLatin1String("glob"))
            found.insert(QStringLiteral("glob"),
                         attributes.value(QStringLiteral("pattern")).toString());
        else if (xml.name() == QLatin1String("icon"))
            found.insert(QStringLiteral("icon"),
                         attributes.value(QStringLiteral("name")).toString());
        else if (xml.name() == QLatin1String("comment"))
            found.insert(QStringLiteral("comment"), xml.readElementText());
    }
    // The loop also ends when the reader meets malformed XML, so this is what shows that the file
    // was read to its proper end.
    QVERIFY(!xml.hasError());
    QCOMPARE(found.value(QStringLiteral("type")), QStringLiteral("application/x-strelk-file-20"));
    QCOMPARE(found.value(QStringLiteral("parent")), QStringLiteral("application/xml"));
    QCOMPARE(found.value(QStringLiteral("glob")), QStringLiteral("*.ovy"));
    QCOMPARE(found.value(QStringLiteral("comment")), QStringLiteral("STRELK Document File"));
    const QString icon = found.value(QStringLiteral("icon"));
    QCOMPARE(icon, QStringLiteral("application-x-strelk-file-20"));

    for (const QString &size : { QStringLiteral("48x48"), QStringLiteral("256x256") }) {
        const QString hicolor = data.path() + QStringLiteral("/icons/hicolor/") + size;
        const QImage documentIcon(hicolor + QStringLiteral("/mimetypes/") + icon
                                  + QStringLiteral(".png"));
        QVERIFY(!documentIcon.isNull());
        // The picture's real size is put together as text, such as 48x48, and compared with the
        // name of its folder, which readers of the theme take as the size.
        QCOMPARE(QString::number(documentIcon.width()) + QLatin1Char('x')
                     + QString::number(documentIcon.height()),
                 size);
        QVERIFY(QFileInfo::exists(hicolor + QStringLiteral("/apps/strelk.png")));
        // The document icon is the document picture, not the program's.
        QVERIFY(documentIcon != QImage(hicolor + QStringLiteral("/apps/strelk.png")));
    }
}

void TestShell::associationSetsDefaultHandler()
{
    Q_INIT_RESOURCE(res);
    QTemporaryDir data;
    QTemporaryDir config;
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    QVERIFY2(!xdgMime.isEmpty(), "xdg-utils is missing");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty(),
             "shared-mime-info is missing");
    // The tools that are started inherit these variables, so the databases and the choice of
    // default program land in the two temporary folders and not with the user.
    ScopedEnvironment dataHome("XDG_DATA_HOME", QFile::encodeName(data.path()));
    ScopedEnvironment configHome("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // xdg-mime takes the generic path only outside a known desktop.
    ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", QByteArray());
    ScopedEnvironment session("DESKTOP_SESSION", QByteArray());

    const FileAssociation association = testAssociation(data.path(), QStringLiteral("/opt/STRELK"));
    QVERIFY(association.write());
    association.refreshDatabases();
    // The expression is evaluated anew at each attempt, so the query runs again until the
    // background work has taken effect or 15 seconds are over.
    QTRY_COMPARE_WITH_TIMEOUT(
        runTool(xdgMime,
                { QStringLiteral("query"), QStringLiteral("default"), association.mimeType() }),
        association.desktopEntryName(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(readAll(data.path() + QStringLiteral("/mime/globs2"))
                                 .contains(QStringLiteral("application/x-strelk-file-20:*.ovy")),
                             15000);

    // The icon cache names both icons.
    const QString hicolor = data.path() + QStringLiteral("/icons/hicolor");
    const QString cache = hicolor + QStringLiteral("/icon-theme.cache");
    // The zero byte after the name makes this a match on the end of the name. Without it, strelk
    // would also be found inside application-x-strelk-file-20.
    const auto cacheNames = [&cache](const char *name) {
        QFile file(cache);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(QByteArray(name) + '\0');
    };
    QTRY_VERIFY_WITH_TIMEOUT(cacheNames("application-x-strelk-file-20"), 15000);
    // No waiting here: the cache already names the document icon, and the program's icon has to be
    // in that same cache.
    QVERIFY(cacheNames("strelk"));
    QVERIFY(association.iconCacheCurrent());
}

void TestShell::plantedLinksAreReplaced_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("targetExists");
    const QString package = QStringLiteral("mime/packages/strelk-file-20.xml");
    const QString entry = QStringLiteral("applications/strelk-file-20.desktop");
    QTest::newRow("MIME package") << package << true;
    QTest::newRow("desktop entry") << entry << true;
    QTest::newRow("program icon") << QStringLiteral("icons/hicolor/48x48/apps/strelk.png") << true;
    QTest::newRow("document icon")
        << QStringLiteral("icons/hicolor/256x256/mimetypes/application-x-strelk-file-20.png")
        << true;
    // The target does not exist in these rows. Writing through the link would create it, which is
    // as wrong as overwriting an existing file.
    QTest::newRow("dangling link at the desktop entry") << entry << false;
    QTest::newRow("dangling link at the MIME package") << package << false;
}

// The data folder may belong to another user than the one running the
// program (root with a user's HOME): a link planted at one of our names is
// replaced by our file, and whatever it points at stays untouched.
void TestShell::plantedLinksAreReplaced()
{
    QFETCH(QString, file);
    QFETCH(bool, targetExists);
    Q_INIT_RESOURCE(res);
    QTemporaryDir data;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("precious"));
    if (targetExists) {
        QFile precious(target);
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("precious");
    }
    const QString planted = data.filePath(file);
    // The folders have to be made first so that the link can be in place before the program writes
    // there.
    QVERIFY(QDir().mkpath(QFileInfo(planted).path()));
    QVERIFY(QFile::link(target, planted));

    const FileAssociation association = testAssociation(data.path(), QStringLiteral("/opt/STRELK"));
    QVERIFY(association.write());
    if (targetExists)
        QCOMPARE(readAll(target), QStringLiteral("precious"));
    else
        QVERIFY(!QFileInfo::exists(target));
    // fileMode() does not follow links, so a regular file here means that the link itself has been
    // replaced.
    QVERIFY(S_ISREG(fileMode(planted)));
    // Readable by the desktop as before: the umask alone decides.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The umask can be read only by setting it, so it is set to 0 and put back at once. With a
    // umask of 022 the expected mode is 0666 without 022, which is 0644.
    QCOMPARE(fileMode(planted) & 0777, 0666 & ~mask);
    QVERIFY(association.isCurrent());
}

void TestShell::mainWindowRegistersProgram()
{
    MainWindow window;
    // The socket is served as soon as the window is constructed, before it is shown. The
    // registration comes later and is waited for.
    QVERIFY(window.isServingShell());
    // The association is written once the window has been seen.
    window.show();
    // Test mode is on, so this location lies in the test's own data folder and the entry written
    // there names the test program.
    const QString entry = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/applications/strelk-file-20.desktop");
    QTRY_VERIFY(readAll(entry).contains(
        QStringLiteral("\nExec=\"%1\" %F\n").arg(QCoreApplication::applicationFilePath())));
}

void TestShell::shortcutCreatedOnceNeverReplaced()
{
    QTemporaryDir desktop;
    const QString name = QStringLiteral("岚石赤平投影");
    const QString path = DesktopShortcut::path(desktop.path(), name);
    QVERIFY(DesktopShortcut::create(desktop.path(), name, QStringLiteral("/opt/old/STRELK")));
    const QString first = readAll(path);
    // No field code follows the program, unlike in the file association's entry: the shortcut
    // starts the program without documents.
    QVERIFY(first.contains(QStringLiteral("\nExec=\"/opt/old/STRELK\"\n")));
    QVERIFY(first.contains(QStringLiteral("\nName=岚石赤平投影\n")));
    QVERIFY(QFileInfo(path).permissions() & QFileDevice::ExeOwner);

    const QString validator
        = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    int exitCode = -1;
    const QString report = runTool(validator, { path }, &exitCode);
    QVERIFY2(exitCode == 0 && report.isEmpty(), qPrintable(report));

    // A second creation is refused for the same program as well as for another one. The comparison
    // of the content then shows that the existing file was not rewritten either time.
    QVERIFY(!DesktopShortcut::create(desktop.path(), name, QStringLiteral("/opt/old/STRELK")));
    QVERIFY(!DesktopShortcut::create(desktop.path(), name, QStringLiteral("/opt/new/STRELK")));
    QCOMPARE(readAll(path), first);
    QCOMPARE(QDir(desktop.path()).entryList(QDir::Files),
             QStringList { QFileInfo(path).fileName() });

    // A dangling link of that name is not followed.
    QTemporaryDir other;
    const QString linked = DesktopShortcut::path(other.path(), name);
    // The link's target is missing, so a plain check for existence would say that the name is
    // free. The name still counts as taken, and nothing is created where the link points.
    QVERIFY(QFile::link(other.filePath(QStringLiteral("target")), linked));
    QVERIFY(!DesktopShortcut::create(other.path(), name, QStringLiteral("/opt/new/STRELK")));
    QVERIFY(!QFileInfo::exists(other.filePath(QStringLiteral("target"))));
}

// A user-dirs entry without $HOME names the desktop relatively; the
// launcher must not land in whatever folder the program was started from.
void TestShell::shortcutNeedsAbsoluteFolder()
{
    QTemporaryDir work;
    // A folder of that name waits in the working folder, so a relative path would lead somewhere
    // real and the file could be created. The refusal therefore comes from the path's form.
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("Desktop")));
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    const bool created = DesktopShortcut::create(
        QStringLiteral("Desktop"), QStringLiteral("岚石赤平投影"), QStringLiteral("/opt/STRELK"));
    // Put back before the checks, since a failed one leaves the function and would leave the later
    // tests in a folder that is about to be deleted.
    QDir::setCurrent(started);
    QVERIFY(!created);
    QVERIFY(QDir(work.filePath(QStringLiteral("Desktop"))).isEmpty());
}

void TestShell::shortcutCommandIsSilent()
{
    // The desktop folder follows HOME and the user-dirs file; use our own.
    QTemporaryDir home;
    ScopedEnvironment homeVariable("HOME", QFile::encodeName(home.path()));
    ScopedEnvironment configVariable("XDG_CONFIG_HOME",
                                     QFile::encodeName(home.filePath(QStringLiteral("config"))));
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Makes sure that the variables took effect before the command below writes to the desktop.
    QVERIFY(desktop.startsWith(home.path()));
    QVERIFY(QDir().mkpath(desktop));
    MainWindow window;
    window.show();
    QAction *command = window.findChild<QAction *>(QStringLiteral("actDesklnk"));
    QVERIFY(command);
    // The second round finds the shortcut already there. It must be as quiet as the first, with no
    // question and no message.
    for (int i = 0; i < 2; ++i) {
        command->trigger();
        QTest::qWait(50);
        QVERIFY(!QApplication::activeModalWidget());
    }
    const QString path = DesktopShortcut::path(desktop, QStringLiteral("岚石赤平投影"));
    QVERIFY(readAll(path).contains(QCoreApplication::applicationFilePath()));
    QCOMPARE(QDir(desktop).entryList(QDir::Files).size(), 1);
}

// The program's own HOME and XDG tree below `root`, as the test runner
// gives every test. The start page is switched off in a system-wide
// settings file, so that the user's own store stays as each test makes it:
// the web engine cannot run offscreen.
QProcessEnvironment TestShell::isolatedEnvironment(const QString &root)
{
    // Starts from the surrounding environment so that PATH and the like remain; just the variables
    // set below are replaced. Calling this again for the same root changes nothing that matters,
    // as existing folders are kept.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *folder : { "home", "config", "data", "cache", "runtime" })
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder));
    ::chmod(QFile::encodeName(root + QStringLiteral("/runtime")).constData(), 0700);
    QSettings system(root + QStringLiteral("/system/Telvora/Strelk.conf"), QSettings::IniFormat);
    system.setValue(QStringLiteral("startpage"), QString());
    // Written out now, because the program that is to read this file is a different process and
    // may start right away.
    system.sync();
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), root + QStringLiteral("/system"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Turns on the log lines that the process tests read: the one saying that requests are being
    // served and those beginning with "open:".
    environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                       QStringLiteral("strelk.shell.info=true"));
    return environment;
}

QProcess *TestShell::startProgram(const QStringList &arguments, const QString &workingFolder)
{
    return launch(isolatedEnvironment(m_home.path()), arguments, workingFolder);
}

QProcess *TestShell::launch(const QProcessEnvironment &environment, const QStringList &arguments,
                            const QString &workingFolder)
{
    auto *process = new QProcess;
    process->setProcessEnvironment(environment);
    // Both output channels are read as one, so the log is found whichever of them it is written
    // to.
    process->setProcessChannelMode(QProcess::MergedChannels);
    if (!workingFolder.isEmpty())
        process->setWorkingDirectory(workingFolder);
    process->start(QStringLiteral(STRELK_PROGRAM), arguments);
    // Registered without waiting for the start to succeed. However the test ends, cleanup() then
    // gets to kill and delete the process.
    m_processes << process;
    return process;
}

// Reads the program's log until it serves open requests.
bool TestShell::waitForServing(QProcess *process)
{
    // The text is gathered up because the line looked for may arrive in two pieces. What is read
    // here is used up, so a caller that goes on reading gets only later output.
    QString log;
    // 400 rounds of 50 ms, about 20 seconds in all. A process that ends by itself stops the
    // waiting early.
    for (int waited = 0; waited < 20000; waited += 50) {
        log += QString::fromUtf8(process->readAll());
        if (log.contains(QStringLiteral("serving open requests")))
            return true;
        if (process->state() == QProcess::NotRunning)
            return false;
        QTest::qWait(50);
    }
    return false;
}

void TestShell::secondInstanceHandsOverRelativePath()
{
    QTemporaryDir work;
    QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("site"))));
    const QString document = work.filePath(QStringLiteral("site/边坡 1.ovy"));
    QVERIFY(writeDocument(document));

    QProcess *first = startProgram({});
    QVERIFY(waitForServing(first));

    // The path is relative to this process's working folder, which the first instance does not
    // share. It has to be made absolute before it is handed over, or the first would look in the
    // wrong place.
    QProcess *second = startProgram({ QStringLiteral("site/边坡 1.ovy") }, work.path());
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);

    const QString expected = QStringLiteral("open: \"%1\"").arg(document);
    QString log;
    // The condition appends new output each time it is evaluated, so polling it both reads the log
    // and searches all that has arrived so far.
    QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromUtf8(first->readAll())).contains(expected),
                             10000);
    QTest::qWait(300);
    log += QString::fromUtf8(first->readAll());
    // After a further pause there is still a single opening: the request was neither repeated by
    // the second instance nor handled twice by the first.
    QCOMPARE(log.count(QStringLiteral("open:")), 1);
    QCOMPARE(first->state(), QProcess::Running);

    // The first start registered the program as the type's handler.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    QProcess query;
    QProcessEnvironment environment = first->processEnvironment();
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    environment.remove(QStringLiteral("DESKTOP_SESSION"));
    query.setProcessEnvironment(environment);
    // The function is called afresh at each attempt and starts another query, since the first
    // instance may still be busy registering the type.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            query.start(xdgMime,
                        { QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("application/x-strelk-file-20") });
            query.waitForFinished(10000);
            return query.readAllStandardOutput().trimmed() == "strelk-file-20.desktop";
        }(),
        15000);
}

void TestShell::staleSocketOfKilledInstance()
{
    QProcess *killed = startProgram({});
    QVERIFY(waitForServing(killed));
    // A killed process cannot tidy up, so the socket file stays behind. The check below confirms
    // this, as otherwise the next start would have nothing to recover from.
    killed->kill();
    QVERIFY(killed->waitForFinished(5000));
    const QString socket = m_home.filePath(QStringLiteral("runtime/STRELK-system"));
    QVERIFY(S_ISSOCK(fileMode(socket)));

    QProcess *next = startProgram({});
    QVERIFY(waitForServing(next));
    QTemporaryDir work;
    const QString document = work.filePath(QStringLiteral("after-crash.ovy"));
    QVERIFY(writeDocument(document));
    // A third start shows that the recovered socket really takes requests: it hands its document
    // to the running program and ends with 0.
    QProcess *offer = startProgram({ document });
    QVERIFY(offer->waitForFinished(20000));
    QCOMPARE(offer->exitCode(), 0);
    QString log;
    QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromUtf8(next->readAll()))
                                 .contains(QStringLiteral("open: \"%1\"").arg(document)),
                             10000);
}

void TestShell::fifoDoesNotBlockStart_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("linked");
    const QString settings = QStringLiteral("config/Telvora/Strelk.conf");
    const QString entry = QStringLiteral("data/applications/strelk-file-20.desktop");
    QTest::newRow("settings file") << settings << false;
    // Here the expected name is a link and the FIFO lies elsewhere, so looking at the name itself
    // without following it would not reveal the FIFO.
    QTest::newRow("link to a FIFO at the settings file") << settings << true;
    QTest::newRow("organisation's settings file") << QStringLiteral("config/Telvora.conf") << false;
    QTest::newRow("desktop entry") << entry << false;
    QTest::newRow("link to a FIFO at the desktop entry") << entry << true;
}

// Opening a FIFO for reading waits for a writer. Read at start, such a
// file counts as absent: the program starts and serves open requests; a
// settings FIFO is left alone, the desktop entry is written afresh.
void TestShell::fifoDoesNotBlockStart()
{
    QFETCH(QString, file);
    QFETCH(bool, linked);
    QTemporaryDir root;
    const QProcessEnvironment environment = isolatedEnvironment(root.path());
    const QString path = root.filePath(file);
    // Without a link the FIFO takes the place of the file itself; with one it lies beside the tree
    // and the file's name points to it.
    const QString fifo = linked ? root.filePath(QStringLiteral("fifo")) : path;
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    if (linked)
        QVERIFY(QFile::link(fifo, path));
    const bool settingsFile = file.startsWith(QLatin1String("config/"));
    if (!settingsFile) {
        // The entry is read only when the MIME package is there.
        const QString package
            = root.filePath(QStringLiteral("data/mime/packages/strelk-file-20.xml"));
        QVERIFY(QDir().mkpath(QFileInfo(package).path()));
        // An empty file is enough: what matters is that the name exists, so that the start goes on
        // to the entry and meets the FIFO.
        QFile placeholder(package);
        QVERIFY(placeholder.open(QIODevice::WriteOnly));
    }

    QProcess *process = launch(environment);
    QVERIFY2(waitForServing(process), "the start blocked on the FIFO");
    QCOMPARE(process->state(), QProcess::Running);
    if (settingsFile) {
        // Neither removed nor replaced by a file, although the program has started without its
        // settings.
        QVERIFY(S_ISFIFO(fileMode(fifo)));
    } else {
        // Written once the window has been seen.
        QTRY_VERIFY(S_ISREG(fileMode(path)));
        QVERIFY(readAll(path).contains(
            QStringLiteral("\nExec=%1 %F\n")
                .arg(FileAssociation::execProgram(QStringLiteral(STRELK_PROGRAM)))));
    }
}

void TestShell::relativeXdgFoldersAreIgnored_data()
{
    // The second column gives a file, relative to HOME, that appears when the default folder is
    // used in place of the relative value.
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("instead");
    QTest::newRow("XDG_DATA_HOME")
        << "XDG_DATA_HOME" << QStringLiteral(".local/share/applications/strelk-file-20.desktop");
    // xdg-mime, started to make the program the documents' handler, writes there.
    QTest::newRow("XDG_CONFIG_HOME")
        << "XDG_CONFIG_HOME" << QStringLiteral(".config/mimeapps.list");
}

// The base-directory convention calls relative values invalid: the program
// and the tools it starts use the defaults below HOME, never the folder
// the program was started in.
void TestShell::relativeXdgFoldersAreIgnored()
{
    QFETCH(QString, variable);
    QFETCH(QString, instead);
    QTemporaryDir root;
    QTemporaryDir work;
    QProcessEnvironment environment = isolatedEnvironment(root.path());
    // Replaces the absolute folder that isolatedEnvironment() has set for this one variable.
    environment.insert(variable, QStringLiteral("relative"));
    // xdg-mime takes the generic path only outside a known desktop.
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    environment.remove(QStringLiteral("DESKTOP_SESSION"));
    const QString home = root.filePath(QStringLiteral("home"));

    // The empty folder is the working folder, so a relative value taken at face value would create
    // something in it.
    QProcess *process = launch(environment, {}, work.path());
    QVERIFY(waitForServing(process));
    // Waits until the file exists below HOME before looking at the working folder. Checked
    // earlier, that folder would be empty simply because nothing had been written yet.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home + QLatin1Char('/') + instead), 15000);
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// Supplies main() with a QApplication, which the windows and dialogs need. The include after it
// brings in the meta-object code for the test class, which is declared in a source file and not in
// a header.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
