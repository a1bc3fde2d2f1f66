/*
 * Checks what the process does before and just after its main window first appears, by looking at
 * mapped libraries, open descriptors and the window's state. The slots depend on their order: the
 * GL driver rows need a process that has mapped no driver yet, and the web engine test needs one
 * without the engine, so both come before the slots that bring these in. FirstPaintRecorder takes
 * its snapshot inside the paint event, and the test compares it later. Writes past a size limit
 * happen in a forked child, so the limit does not touch the test process.
 */
#include "app/filesizelimit.h"
#include "app/graphicsdriverwarmup.h"
#include "app/mainwindow.h"
#include "app/qttranslation.h"
#include "core/datacenter.h"
#include "view/mdichild.h"
#include "viewers/webviewer.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QOpenGLContext>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether a shared library whose file name contains `name` is mapped into
// this process.
bool libraryLoaded(const QString &name)
{
    // The search runs over the whole text of the map, folders included, which is how "/dri/" finds
    // a driver by its directory. If the map cannot be opened, the library counts as not loaded.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && QString::fromUtf8(maps.readAll()).contains(name);
}

// Meant for comparing two counts taken in the same process, not as an absolute number. The System
// filter is needed for sockets and pipes, whose links do not lead to regular files.
int openFileCount()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
}

// A second X server, without GLX; its display name, or empty.
QByteArray startServerWithoutGlx(QProcess &server)
{
    // With -displayfd 1 Xvfb picks a free display number itself and writes it, followed by a
    // newline, to its standard output, so no number has to be guessed here.
    server.start(QStringLiteral("Xvfb"),
                 { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-extension"), QStringLiteral("GLX") });
    QByteArray number;
    // The number may arrive in pieces, so reading goes on until the newline. A server that fails
    // to start, exits or stays silent for ten seconds ends the loop too.
    while (!number.endsWith('\n') && server.waitForReadyRead(10000))
        number += server.readAllStandardOutput();
    // "7\n" becomes ":7". An empty answer must stay empty, or the caller would take a bare ":" for
    // a display.
    return number.trimmed().isEmpty() ? QByteArray() : ':' + number.trimmed();
}

// Depends on the test mode switched on in initTestCase(), which moves this path away from the
// user's own application entries.
QString desktopEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/applications/strelk-file-20.desktop");
}

// What the main window holds when it paints for the first time.
class FirstPaintRecorder : public QObject
{
public:
    // The area is looked up by object name right here, so the window must already have built it,
    // and it must outlive the recorder's last event.
    explicit FirstPaintRecorder(MainWindow *window)
        : m_window(window), m_area(window->findChild<QMdiArea *>(QStringLiteral("mdiArea")))
    {
        window->installEventFilter(this);
    }

    bool painted = false;
    // A count cannot be -1, so a comparison with 0 fails if no paint was ever recorded.
    int subWindows = -1;
    bool associated = false;
    bool hasIcon = false;
    int colourRowWidgets = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // An event filter runs before the window handles the event, so these are the values at the
        // start of the first paint. The flag keeps later paints from overwriting them.
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            subWindows = m_area->subWindowList().size();
            associated = QFileInfo::exists(desktopEntryPath());
            hasIcon = !m_window->windowIcon().isNull();
            colourRowWidgets = m_window->statusBar()->findChildren<QPushButton *>().size();
        }
        // Returning true would swallow the event, and the window would not paint.
        return false;
    }

private:
    MainWindow *m_window;
    QMdiArea *m_area;
};

} // namespace

// The start-up steps main() takes before the window exists, and what the
// window does once it is seen.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the slots in the order they are declared, and a slot ending in _data supplies
    // the rows for the slot it is named after.
    void initTestCase();
    void glDriverLoadsBeforeTheWindow_data();
    void glDriverLoadsBeforeTheWindow();
    void driverWarmUpCanEndAtOnce();
    void webEngineWaitsForFirstViewer();
    void windowIsPaintedBeforeStartWork_data();
    void windowIsPaintedBeforeStartWork();
    void writePastFileSizeLimitFails_data();
    void writePastFileSizeLimitFails();
    void qtTextsAreChinese_data();
    void qtTextsAreChinese();
};

void TestStartup::initTestCase()
{
    // Both the redirected paths and the names must be set before a slot uses them: QSettings()
    // finds its store through the organisation and application names.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("TelvoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("StrelkTest"));
}

void TestStartup::glDriverLoadsBeforeTheWindow_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<bool>("loads");
    // This row has to come first, as it requires that no driver is mapped yet; a library it loads
    // may stay mapped during the other rows.
    QTest::newRow("the test's display") << QStringLiteral("own") << true;
    QTest::newRow("a display without GLX") << QStringLiteral("without GLX") << false;
    QTest::newRow("no X server there") << QStringLiteral(":9753") << false;
}

// Before any window of this test exists, so that the driver comes from the
// warm-up alone. Its connection is closed once released.
void TestStartup::glDriverLoadsBeforeTheWindow()
{
    QFETCH(QString, display);
    QFETCH(bool, loads);
    QProcess server;
    QByteArray displayName = display.toUtf8();
    // Two of the values are markers that are turned into a display name here; ":9753" is used as
    // it stands.
    if (display == QLatin1String("own")) {
        displayName = qgetenv("DISPLAY");
        QVERIFY2(!libraryLoaded(QStringLiteral("/dri/")), "a GL driver was loaded before");
    } else if (display == QLatin1String("without GLX")) {
        displayName = startServerWithoutGlx(server);
        QVERIFY2(!displayName.isEmpty(), "Xvfb did not start");
    }
    // Counted after the server has started, since the pipes of QProcess take descriptors as well.
    // The inner scope destroys the warm-up before the second count.
    const int filesBefore = openFileCount();
    {
        GraphicsDriverWarmUp warmUp(displayName);
        QCOMPARE(warmUp.waitForDriver(), loads);
        // The opposite is not checked for the other rows, because the driver from the first row
        // may still be mapped.
        if (loads)
            QVERIFY(libraryLoaded(QStringLiteral("/dri/")));
    }
    QCOMPARE(openFileCount(), filesBefore);
    server.terminate();
    server.waitForFinished();
}

// A start that ends before its window (another instance took the
// documents) releases the worker at once.
void TestStartup::driverWarmUpCanEndAtOnce()
{
    const int filesBefore = openFileCount();
    // No waitForDriver() here: the destructor runs at the end of each pass while the worker may
    // still be busy. Repeating it makes a descriptor lost per start add up.
    for (int start = 0; start < 3; ++start)
        GraphicsDriverWarmUp warmUp(qgetenv("DISPLAY"));
    QCOMPARE(openFileCount(), filesBefore);
}

// Loading the web engine costs every start that links it; it comes with
// the first viewer, from its own library. So does the GL context it shares,
// which must exist before the engine loads.
void TestStartup::webEngineWaitsForFirstViewer()
{
    // Settings outlast a slot, so a slot that depends on this key sets or removes it itself.
    QSettings().setValue(QStringLiteral("startpage"), QString());
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!libraryLoaded(QStringLiteral("libQt5WebEngine")));
        QVERIFY(!QOpenGLContext::globalShareContext());
    }
    // Static, because a message handler is a plain function pointer and its lambda cannot capture
    // a local variable.
    static QStringList messages;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; });
    QScopedPointer<WebViewer> viewer(WebViewer::create());
    // Restored straight after the viewer is created, so that messages from the checks below reach
    // the test log again.
    qInstallMessageHandler(previous);
    QVERIFY(viewer);
    QVERIFY(QOpenGLContext::globalShareContext());
    QVERIFY(QOpenGLContext::globalShareContext()->isValid());
    // Qt names this attribute in its warning when the engine starts without context sharing set up
    // in time.
    QVERIFY2(messages.filter(QStringLiteral("AA_ShareOpenGLContexts")).isEmpty(),
             qPrintable(messages.join(QLatin1Char('\n'))));
    QVERIFY(libraryLoaded(QStringLiteral("libQt5WebEngineCore")));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("起始页"));
}

void TestStartup::windowIsPaintedBeforeStartWork_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("nothing to open") << QString();
    QTest::newRow("document on the command line") << QStringLiteral("command line");
    QTest::newRow("shell request before the first paint") << QStringLiteral("shell");
}

// The window is seen first; then its icon is set, the association is made
// sure of, the start page opens, and only then the documents asked for, the
// last one active. Nothing the first paint does not show is made before it.
void TestStartup::windowIsPaintedBeforeStartWork()
{
    QFETCH(QString, request);
    // The key and the desktop entry are left by earlier rows or slots; without removing them, the
    // check for the association could pass on an old file.
    QSettings().remove(QStringLiteral("startpage"));
    QFile::remove(desktopEntryPath());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString document = folder.filePath(QStringLiteral("first.ovy"));
    {
        // The inner scope closes the file, so the document is complete on disk before the window
        // is asked to open it.
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly) && DataCenter().writeDocument(&file));
    }

    MainWindow window;
    FirstPaintRecorder recorder(&window);
    if (request == QLatin1String("command line"))
        window.openAfterStart({ document });
    else if (request == QLatin1String("shell"))
        QVERIFY(window.handleShellCommand(DocumentWindow::openCommand(document)));
    // Lets the event loop run while the window is still hidden. Start work that was merely queued,
    // instead of tied to the paint, would run now and show up in the recorder's values.
    QTest::qWait(50);
    window.show();
    QTRY_VERIFY(recorder.painted);
    // Compared from the recorder, not from the window, which may have gone on with its start work
    // by the time this line runs.
    QCOMPARE(recorder.subWindows, 0);
    QVERIFY(!recorder.associated);
    QVERIFY(!recorder.hasIcon);
    QCOMPARE(recorder.colourRowWidgets, 0);

    auto *area = window.findChild<QMdiArea *>(QStringLiteral("mdiArea"));
    // The start page takes one sub-window in either case, a requested document the second.
    const int expected = request.isEmpty() ? 1 : 2;
    QTRY_COMPARE(area->subWindowList().size(), expected);
    // Association and icon come before the sub-windows, so once the count is reached they need no
    // further waiting.
    QVERIFY(QFileInfo::exists(desktopEntryPath()));
    QVERIFY(!window.windowIcon().availableSizes().isEmpty());
    const QList<QMdiSubWindow *> windows = area->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(windows.first()->widget()->windowTitle(), QStringLiteral("起始页"));
    // The start page is not an MdiChild, which is why activeDocument() is null when nothing else
    // is open.
    QVERIFY(!qobject_cast<MdiChild *>(windows.first()->widget()));
    if (request.isEmpty()) {
        QVERIFY(!window.activeDocument());
        return;
    }
    QVERIFY(window.activeDocument());
    QCOMPARE(window.activeDocument(), qobject_cast<MdiChild *>(windows.last()->widget()));
    // The temporary folder may be reached through a symbolic link, so the canonical path is
    // compared.
    QCOMPARE(window.activeDocument()->currentFile(), QFileInfo(document).canonicalFilePath());
}

void TestStartup::writePastFileSizeLimitFails_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("plain write") << QStringLiteral("plain");
    // As a document is saved: unbuffered through a temporary file.
    QTest::newRow("save file") << QStringLiteral("save file");
}

// In a child process, so that a signal kills the child, not the test.
void TestStartup::writePastFileSizeLimitFails()
{
    QFETCH(QString, writer);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("big.ovy"));
    const QByteArray content(64 * 1024, 'x');

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child answers through its exit code: 0 if the write failed as wanted, 1 if all bytes got
    // through. It leaves with _exit() so that it does not run the exit handlers it inherited from
    // the test.
    if (child == 0) {
        // The default action of SIGXFSZ would end the child at the limit; with the signal ignored,
        // write() returns an error instead.
        ignoreFileSizeLimitSignal();
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Lowers the soft limit alone and keeps the hard limit just read. 1024 bytes lie far below
        // the 65536 to be written.
        limit.rlim_cur = 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        bool written = false;
        if (writer == QLatin1String("plain")) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0600);
            // The write that reaches the limit comes back short; the next one fails.
            qint64 total = 0;
            ssize_t chunk = 0;
            // The first pass writes 1024 bytes, the second returns -1, which qMax counts as 0. The
            // loop ends with total at 1024, so written is false.
            do {
                chunk = ::write(fd, content.constData() + total, size_t(content.size() - total));
                total += qMax<ssize_t>(chunk, 0);
            } while (chunk > 0 && total < content.size());
            written = total == content.size();
        } else {
            QSaveFile file(path);
            // The failure may show in write() or as late as commit(), so success needs every step.
            written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
                && file.write(content) == content.size() && file.commit();
        }
        ::_exit(written ? 1 : 0);
    }

    int status = 0;
    pid_t done = 0;
    // Polls for about ten seconds instead of blocking, so a hanging child cannot hang the test. An
    // error from waitpid() gives -1 and ends the loop as well.
    for (int waited = 0; waited < 10000 && done == 0; waited += 10) {
        done = ::waitpid(child, &status, WNOHANG);
        if (done == 0)
            QTest::qSleep(10);
    }
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        QFAIL("the writing child hung");
    }
    // Checked before the exit code, which has a meaning only for a child that ended normally.
    QVERIFY2(!WIFSIGNALED(status),
             qPrintable(QStringLiteral("killed by signal %1").arg(WTERMSIG(status))));
    QVERIFY(WIFEXITED(status));
    QVERIFY2(WEXITSTATUS(status) == 0, "the write past the limit succeeded");
}

void TestStartup::qtTextsAreChinese_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("chinese");
    QTest::newRow("OK button") << QStringLiteral("ok") << QStringLiteral("OK")
                               << QStringLiteral("确定");
    QTest::newRow("Cancel button")
        << QStringLiteral("cancel") << QStringLiteral("Cancel") << QStringLiteral("取消");
    QTest::newRow("Yes button") << QStringLiteral("yes") << QStringLiteral("&Yes")
                                << QStringLiteral("是(&Y)");
    QTest::newRow("No button") << QStringLiteral("no") << QStringLiteral("&No")
                               << QStringLiteral("否(&N)");
    QTest::newRow("file dialog folder label")
        << QStringLiteral("look in") << QStringLiteral("Look in:") << QStringLiteral("查找范围：");
    QTest::newRow("file dialog name label")
        << QStringLiteral("file name") << QStringLiteral("File &name:")
        << QStringLiteral("文件名称(&N)：");
    // The %1 stays in both texts, since the lookup fills in no file name.
    QTest::newRow("overwrite question")
        << QStringLiteral("overwrite")
        << QStringLiteral("%1 already exists.\nDo you want to replace it?")
        << QStringLiteral("%1 已存在。\n您想要替换它吗？");
}

// A text as Qt's own widgets show it.
static QString shownText(const QString &widget)
{
    // Fresh widgets are built on each call, because they take their texts from the translators
    // installed at that moment.
    const QMap<QString, QDialogButtonBox::StandardButton> buttons {
        { QStringLiteral("ok"), QDialogButtonBox::Ok },
        { QStringLiteral("cancel"), QDialogButtonBox::Cancel },
        { QStringLiteral("yes"), QDialogButtonBox::Yes },
        { QStringLiteral("no"), QDialogButtonBox::No },
    };
    if (buttons.contains(widget)) {
        QDialogButtonBox box(buttons.value(widget));
        return box.button(buttons.value(widget))->text();
    }
    // The question appears only after choosing an existing file, so it is looked up by its context
    // and source text instead.
    if (widget == QLatin1String("overwrite"))
        return QCoreApplication::translate("QFileDialog",
                                           "%1 already exists.\nDo you want to replace it?");
    QFileDialog dialog;
    // A native dialog has none of the child labels searched for below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const char *label = widget == QLatin1String("look in") ? "lookInLabel" : "fileNameLabel";
    return dialog.findChild<QLabel *>(QLatin1String(label))->text();
}

void TestStartup::qtTextsAreChinese()
{
    QFETCH(QString, text);
    QFETCH(QString, english);
    QFETCH(QString, chinese);
    // Seeing the English text first proves that the Chinese one comes from the translator
    // installed next.
    QCOMPARE(shownText(text), english);
    {
        // Its destructor takes the translator out of the application again, so the next row starts
        // in English.
        QTranslator translator;
        QVERIFY(installQtChineseTranslation(translator));
        QCOMPARE(shownText(text), chinese);
    }
}

int main(int argc, char *argv[])
{
    // Must run before the QApplication is constructed, which is why main() is written out here.
    WebViewer::prepareWebEngine();
    QApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
