/*
 * Drives a real MainWindow through saving, opening, prompting and report export in a temporary
 * folder, and checks the files left on disk, the document's state and the wording of each message
 * box. Every test row gets a new window, a new folder and empty settings, so rows share nothing
 * but the process. Because dialogs block the code that opens them, a ModalAnswer with the planned
 * replies is set up before the call and asked afterwards whether it was used. Failures are
 * provoked with real obstacles such as missing folders and lowered process limits, which have to
 * be lifted again before a check can leave the test.
 */
#include "app/mainwindow.h"
#include "common/largedocument.h"
#include "common/modalanswer.h"
#include "view/filechoice.h"
#include "view/mdichild.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// The life of a document on disk: open, save, save as, the unsaved-changes
// prompt, report export, and how each failure is reported.
class TestDocumentLife : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared: initTestCase once, then init and cleanup
    // around every row. A slot ending in _data supplies the rows for the slot of the same name
    // without that ending.
    void initTestCase();
    void init();
    void cleanup();
    void saveAsThenOpenRoundTrip();
    void saveAsCancelKeepsTarget();
    void saveFailures_data();
    void saveFailures();
    void openFailures_data();
    void openFailures();
    void openingAnOpenFileActivatesIt();
    void suggestedNames();
    void promptSaveWritesFile();
    void reportExport();
    void fileSuffixes_data();
    void fileSuffixes();
    void typedNamesGetSuffixes_data();
    void typedNamesGetSuffixes();
    void completedNameAsksBeforeReplacing_data();
    void completedNameAsksBeforeReplacing();
    void reportRefusedOverOpenDocument_data();
    void reportRefusedOverOpenDocument();
    void startFolders_data();
    void startFolders();
    void messagesShowTextAsWritten_data();
    void messagesShowTextAsWritten();

private:
    // Looked up on each call because init builds a new main window for every row.
    QMdiArea *mdiArea() const { return m_window->findChild<QMdiArea *>(); }
    MdiChild *newDocument();
    QString writeFile(const QString &name, const QByteArray &content);
    QString savedDocument(const QString &name);

    QByteArray readFile(const QString &path) const;

    // Window and folder live for one row: init creates them and cleanup deletes them.
    MainWindow *m_window = nullptr;
    QTemporaryDir *m_dir = nullptr;
    // The HOME of the process before any test, put back by cleanup because startFolders changes
    // it.
    QByteArray m_home;
};

void TestDocumentLife::initTestCase()
{
    // The documents folder then follows HOME alone.
    QStandardPaths::setTestModeEnabled(true);
    // QSettings finds its storage by these two names. They must be set before init runs, since
    // init clears the whole store and would otherwise clear one that belongs to another program.
    QCoreApplication::setOrganizationName(QStringLiteral("TelvoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("StrelkTest"));
    m_home = qgetenv("HOME");
}

// Settings are reset before the window is built, so that nothing an earlier row stored, such as
// the lastpath of startFolders, is present when the constructor runs.
void TestDocumentLife::init()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("startpage"), QString());
    m_dir = new QTemporaryDir;
    m_window = new MainWindow;
    m_window->show();
}

// Runs after every row, including one that a failed check ended early, so shared state is restored
// here and not at the end of the tests.
void TestDocumentLife::cleanup()
{
    // A modified window asks before it closes, as promptSaveWritesFile shows. Dropping the flag
    // keeps such a box from waiting for an answer during teardown.
    for (QMdiSubWindow *window : mdiArea()->subWindowList()) {
        if (auto *child = qobject_cast<MdiChild *>(window->widget()))
            child->setWindowModified(false);
    }
    // The window goes first, while the folder of its documents still exists; deleting the
    // QTemporaryDir removes the folder with its contents.
    delete m_window;
    delete m_dir;
    qputenv("HOME", m_home);
}

// Calls the slot by name through the meta-object, which works whatever access the slot has in
// MainWindow. The call is direct, so the new window is already the active one when
// activeDocument() is read.
MdiChild *TestDocumentLife::newDocument()
{
    QMetaObject::invokeMethod(m_window, "on_actNew_triggered");
    return m_window->activeDocument();
}

// Takes a name relative to the temporary folder and returns the full path. Folders within the name
// must exist already, and a file of that name is replaced. The content reaches the disk when the
// local QFile closes on return.
QString TestDocumentLife::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// A file that cannot be opened reads as an empty array, so a comparison with real content fails in
// the calling test.
QByteArray TestDocumentLife::readFile(const QString &path) const
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A document written to disk by the window, with one plane.
QString TestDocumentLife::savedDocument(const QString &name)
{
    // The window stays open and active after the call, and callers fetch it with activeDocument().
    MdiChild *child = newDocument();
    StructuralPlane plane;
    plane.id = 1;
    plane.direction = 120;
    plane.angle = 60;
    plane.notes = QStringLiteral("F2");
    child->document().planes << plane;
    const QString path = m_dir->filePath(name);
    // On failure QVERIFY expands to a bare return, which a function returning QString does not
    // allow. The lambda gives it a void function to leave; the test is still marked as failed and
    // the path is returned all the same.
    [&] { QVERIFY(child->writeDocumentFile(path)); }();
    return path;
}

// Follows one plane from memory to disk and back: Save As, close, open, then a plain save of a
// changed value.
void TestDocumentLife::saveAsThenOpenRoundTrip()
{
    MdiChild *saved = newDocument();
    StructuralPlane plane;
    plane.id = 1;
    plane.direction = 120;
    plane.angle = 60;
    plane.notes = QStringLiteral("F2");
    saved->document().planes << plane;
    const QString path = m_dir->filePath(QStringLiteral("a.ovy"));
    {
        // The answer must exist before saveDocumentAs(), which does not return until its dialog is
        // closed. The block ends the answer's life together with that one dialog.
        ModalAnswer answer(ModalAnswer::chooseFile(path));
        QVERIFY(saved->saveDocumentAs());
    }
    // The document keeps the canonical path, which can differ from the path chosen when the
    // temporary folder is reached through a link.
    QCOMPARE(saved->currentFile(), QFileInfo(path).canonicalFilePath());
    // The title holds the file name alone; [*] is the place where Qt shows the mark of a modified
    // window.
    QCOMPARE(saved->windowTitle(), QStringLiteral("a.ovy[*]"));
    QVERIFY(!saved->isWindowModified());
    QVERIFY(!saved->isUntitled());

    mdiArea()->activeSubWindow()->close();
    // A deferred delete normally waits for the event loop. Sending it now removes the closed
    // window, so that the file counts as not open and is read from disk below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(mdiArea()->subWindowList().isEmpty());
    QVERIFY(m_window->openDocumentFile(path));
    MdiChild *opened = m_window->activeDocument();
    QVERIFY(opened);
    QCOMPARE(mdiArea()->subWindowList().size(), 1);
    // A wrong size ends the test here, before planes[0] is used on an empty list.
    QCOMPARE(opened->document().planes.size(), 1);
    QCOMPARE(opened->document().planes[0].notes, QStringLiteral("F2"));
    // The plane comes back with its geometry worked out, though the test itself never asks for
    // that.
    QVERIFY(opened->document().planes[0].calculated);
    QVERIFY(!opened->isWindowModified());

    // A plain save writes to the same file again.
    opened->document().planes[0].direction = 200;
    // No ModalAnswer is set up: a document that has a file is saved without a dialog.
    QVERIFY(opened->saveDocument());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("200"));
}

// A cancelled Save As has to leave the document tied to its earlier file.
void TestDocumentLife::saveAsCancelKeepsTarget()
{
    const QString path = savedDocument(QStringLiteral("keep.ovy"));
    MdiChild *child = m_window->activeDocument();
    {
        ModalAnswer answer(ModalAnswer::chooseFile(QString()));
        QVERIFY(!child->saveDocumentAs());
        // Shows that the false came from the cancelled dialog and not from a failure before it
        // opened.
        QVERIFY(answer.answered());
    }
    QCOMPARE(child->currentFile(), QFileInfo(path).canonicalFilePath());
    QVERIFY(child->saveDocument());
}

void TestDocumentLife::saveFailures_data()
{
    // The target is relative to the temporary folder, and %1 in the message stands for its full
    // path. The obstacles the rows rely on, plain.txt and folder.ovy, are created by saveFailures.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    // Root ignores permission bits: provoke failures that hold for root too.
    QTest::newRow("parent folder missing") << "missing/a.ovy"
                                           << "无法打开写入文件%1";
    QTest::newRow("parent is a file") << "plain.txt/a.ovy"
                                      << "无法打开写入文件%1";
    QTest::newRow("target is a folder") << "folder.ovy"
                                        << "无法打开写入文件%1";
    // The file-size limit stops the write at commit, as a full disk would.
    QTest::newRow("disk full at commit") << "full.ovy"
                                         << "无法写入文件%1：文件超过允许的大小";
}

// A failed write must report its cause once and change neither the document's state nor the file
// it was saved to before.
void TestDocumentLife::saveFailures()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    writeFile(QStringLiteral("plain.txt"), "not a folder");
    QDir(m_dir->path()).mkdir(QStringLiteral("folder.ovy"));
    // Gives the document a current file with known bytes, against which the state after the
    // failure is compared.
    const QString path = savedDocument(QStringLiteral("previous.ovy"));
    QFile previous(path);
    previous.open(QIODevice::ReadOnly);
    const QByteArray before = previous.readAll();
    previous.close();

    MdiChild *child = m_window->activeDocument();
    // Set by hand so that a failed write that cleared the flag would be noticed below.
    child->setWindowModified(true);
    const QString badPath = m_dir->filePath(target);
    ModalAnswer answer(ModalAnswer::clickButton(QStringLiteral("OK")));
    // Read in every row, because the limit is put back without a condition after the write.
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    if (target == QLatin1String("full.ovy")) {
        // Going over the file-size limit raises SIGXFSZ, which ends the process by default. Once
        // it is ignored, the write returns an error that the program can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Just the soft limit drops to 64 bytes, less than a document needs. The hard limit stays,
        // which is what permits raising the soft one again.
        small.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    const bool written = child->writeDocumentFile(badPath);
    // Restored before the first check, since a failing QVERIFY returns at once and would leave
    // later rows unable to write their files.
    setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY(!written);
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogTitle(), QStringLiteral("岚石赤平投影"));
    QCOMPARE(answer.dialogText(), message.arg(QDir::toNativeSeparators(badPath)));
    // A busy cursor must not outlast the failed write.
    QVERIFY(!QApplication::overrideCursor());
    // State unchanged, previous file intact.
    QCOMPARE(child->currentFile(), QFileInfo(path).canonicalFilePath());
    QVERIFY(child->isWindowModified());
    QVERIFY(previous.open(QIODevice::ReadOnly));
    QCOMPARE(previous.readAll(), before);
}

void TestDocumentLife::openFailures_data()
{
    // Rows with empty content get no file: "missing" has nothing at its path, and "dir.ovy" is
    // made as a folder by openFailures.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "gone.ovy" << QByteArray() << "\"%1\"文件不存在";
    QTest::newRow("folder") << "dir.ovy" << QByteArray() << "\"%1\"是文件夹，不是数据文件";
    QTest::newRow("not a document")
        << "x.ovy" << QByteArray("<html></html>") << "打开文件\"%1\"失败";
    // The version is the point of this row: 2.01 is refused, while the truncated row carries 2.0
    // and breaks off inside a tag.
    QTest::newRow("newer version")
        << "new.ovy"
        << QByteArray("<?xml version=\"1.0\"?><DipData><FileVer version=\"2.01\"/></DipData>")
        << "打开文件\"%1\"失败";
    QTest::newRow("truncated")
        << "cut.ovy"
        << QByteArray("<?xml version=\"1.0\"?><DipData><FileVer version=\"2.0\"/><BaseI")
        << "打开文件\"%1\"失败";
    // 16 * 1024 * 1024 + 1 is 16,777,217 bytes, one more than the size named by the row.
    QTest::newRow("larger than 16 MiB")
        << "large.ovy" << documentOfSize(16 * 1024 * 1024 + 1) << "打开文件\"%1\"失败";
    // The note has 65,537 characters, one above the length named by the row, in a file far below
    // the size limit, so the size cannot be the reason for the refusal.
    const QByteArray longNote = "<DipData><Dips><Dip id=\"1\" notes=\"" + QByteArray(65537, 'x')
        + "\"/></Dips></DipData>";
    QTest::newRow("note longer than 65,536 characters")
        << "long.ovy" << longNote << "打开文件\"%1\"失败";
}

// Each refused file must produce one message and leave no window behind, not even an empty one.
void TestDocumentLife::openFailures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QString path = m_dir->filePath(name);
    // The "missing" row passes through both branches and creates nothing.
    if (name == QLatin1String("dir.ovy"))
        QDir(m_dir->path()).mkdir(name);
    else if (!content.isEmpty())
        writeFile(name, content);

    ModalAnswer answer(ModalAnswer::clickButton(QStringLiteral("OK")));
    QVERIFY(!m_window->openDocumentFile(path));
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogText(), message.arg(path));
    QVERIFY(mdiArea()->subWindowList().isEmpty());
    QVERIFY(!m_window->activeDocument());
}

void TestDocumentLife::openingAnOpenFileActivatesIt()
{
    const QString path = savedDocument(QStringLiteral("twice.ovy"));
    MdiChild *first = m_window->activeDocument();
    // The second window takes the activation. Without it the first would be active anyway and the
    // check after opening would prove nothing.
    newDocument();
    QVERIFY(m_window->activeDocument() != first);
    // A relative spelling of the same file finds the same window.
    const QString before = QDir::currentPath();
    // The relative path resolves against the current folder, which belongs to the whole process,
    // so it is put back before any check can return.
    QDir::setCurrent(m_dir->path());
    const bool opened = m_window->openDocumentFile(QStringLiteral("./twice.ovy"));
    QDir::setCurrent(before);
    QVERIFY(opened);
    QCOMPARE(m_window->activeDocument(), first);
    // Still two windows: opening the file a second time added no third one.
    QCOMPARE(mdiArea()->subWindowList().size(), 2);
}

// Records the name a save dialog proposes, then cancels it.
static ModalAnswer::Answer recordProposal(QString *proposed)
{
    // The caller's string is filled while the dialog runs, so it must outlive the answer. value(0)
    // gives an empty string when nothing is selected.
    return [proposed](QWidget *dialog) {
        *proposed = qobject_cast<QFileDialog *>(dialog)->selectedFiles().value(0);
        static_cast<QDialog *>(dialog)->reject();
    };
}

void TestDocumentLife::suggestedNames()
{
    // A new document proposes the last folder and its own base name.
    QSettings().setValue(QStringLiteral("lastpath"), m_dir->path());
    MdiChild *child = newDocument();
    // An untitled document already has a name ending in .ovy. The proposal leaves the ending out,
    // and the check after the cancelled dialog shows that the name itself stayed the same.
    const QString name = QFileInfo(child->currentFile()).completeBaseName();
    QString proposed;
    {
        ModalAnswer answer(recordProposal(&proposed));
        QVERIFY(!child->saveDocumentAs());
        QVERIFY(answer.answered());
    }
    QCOMPARE(proposed, m_dir->path() + QLatin1Char('/') + name);
    QCOMPARE(child->currentFile(), name + QStringLiteral(".ovy"));

    // A saved document proposes its own folder and name without extension.
    const QString path = savedDocument(QStringLiteral("b.ovy"));
    MdiChild *saved = m_window->activeDocument();
    QCOMPARE(saved->currentFile(), QFileInfo(path).canonicalFilePath());
    {
        ModalAnswer answer(recordProposal(&proposed));
        QVERIFY(!saved->saveDocumentAs());
    }
    // For b.ovy the proposal is the folder followed by /b. The canonical folder is expected
    // because it comes from the document's current file.
    QCOMPARE(proposed, QFileInfo(path).canonicalPath() + QStringLiteral("/b"));
}

// Choosing to save in the prompt must write the change before the window is gone.
void TestDocumentLife::promptSaveWritesFile()
{
    const QString path = savedDocument(QStringLiteral("prompt.ovy"));
    MdiChild *child = m_window->activeDocument();
    child->document().baseInfo.ProjectName = QStringLiteral("保存测试");
    // The field is set directly in the document, so the flag is raised by hand to make closing
    // ask.
    child->setWindowModified(true);
    ModalAnswer answer(ModalAnswer::clickButton(QStringLiteral("保存")));
    // close() returns after the prompt has been answered, and the file can be read right away.
    mdiArea()->activeSubWindow()->close();
    QVERIFY(answer.answered());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("保存测试")));
}

void TestDocumentLife::reportExport()
{
    MdiChild *child = newDocument();
    child->resize(500, 400);
    // Document text that would be live markup if it were copied into the page unchanged; the
    // report has to contain it escaped.
    child->document().baseInfo.ProjectName = QStringLiteral("<script>alert(1)</script>&");
    const QString path = m_dir->filePath(QStringLiteral("report.html"));
    ModalAnswer answer(ModalAnswer::chooseFile(path));
    QString written;
    QVERIFY(child->exportReportFile(written));
    QCOMPARE(written, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QVERIFY(!html.contains(QStringLiteral("<script>")));
    QVERIFY(html.contains(QStringLiteral("&lt;script&gt;")));

    // The embedded picture has the window's size.
    const int start = html.indexOf(QStringLiteral("base64,")) + 7;
    const int end = html.indexOf(QLatin1Char('"'), start);
    // Data that is not a PNG gives a null image of size 0 x 0, so the size comparison also covers
    // a picture that cannot be decoded.
    const QImage picture
        = QImage::fromData(QByteArray::fromBase64(html.mid(start, end - start).toLatin1()), "PNG");
    QCOMPARE(picture.size(), child->size());

    // A cancelled dialog exports nothing.
    ModalAnswer cancel(ModalAnswer::chooseFile(QString()));
    QString none;
    QVERIFY(!child->exportReportFile(none));
    QVERIFY(none.isEmpty());
}

// An accepted ending is kept in whatever case it was typed; otherwise the ending is added to the
// whole name and replaces nothing. Thus slope.v1 becomes slope.v1.ovy, and a report typed as
// slope1.ovy becomes slope1.ovy.html.
void TestDocumentLife::fileSuffixes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("accepted");
    QTest::addColumn<QString>("appended");
    QTest::addColumn<QString>("expected");
    const QStringList document { QStringLiteral(".ovy") };
    const QStringList report { QStringLiteral(".html"), QStringLiteral(".htm") };
    QTest::newRow("document without suffix") << "slope1" << document << ".ovy"
                                             << "slope1.ovy";
    QTest::newRow("document with suffix") << "slope1.ovy" << document << ".ovy"
                                          << "slope1.ovy";
    QTest::newRow("document suffix in capitals") << "SLOPE1.OVY" << document << ".ovy"
                                                 << "SLOPE1.OVY";
    QTest::newRow("dot inside the name") << "slope.v1" << document << ".ovy"
                                         << "slope.v1.ovy";
    QTest::newRow("suffix letters without the dot") << "slopeovy" << document << ".ovy"
                                                    << "slopeovy.ovy";
    // What counts is the last part of the path: the .ovy of the folder does not stand in for one
    // on the file.
    QTest::newRow("folder with a dot") << "/data/v1.ovy/slope1" << document << ".ovy"
                                       << "/data/v1.ovy/slope1.ovy";
    QTest::newRow("report without suffix") << "r" << report << ".html"
                                           << "r.html";
    QTest::newRow("report short suffix") << "r.htm" << report << ".html"
                                         << "r.htm";
    QTest::newRow("report suffix in capitals") << "r.HTML" << report << ".html"
                                               << "r.HTML";
    QTest::newRow("report named as a document") << "slope1.ovy" << report << ".html"
                                                << "slope1.ovy.html";
}

void TestDocumentLife::fileSuffixes()
{
    QFETCH(QString, name);
    QFETCH(QStringList, accepted);
    QFETCH(QString, appended);
    QFETCH(QString, expected);
    QCOMPARE(withFileSuffix(name, accepted, appended), expected);
}

void TestDocumentLife::typedNamesGetSuffixes_data()
{
    // Each row pairs the name typed with the name expected on disk, first for the document and
    // then for its report. In "bare names" both are typed as slope1 and must end up as two
    // different files.
    QTest::addColumn<QString>("documentTyped");
    QTest::addColumn<QString>("documentWritten");
    QTest::addColumn<QString>("reportTyped");
    QTest::addColumn<QString>("reportWritten");
    QTest::newRow("bare names") << "slope1"
                                << "slope1.ovy"
                                << "slope1"
                                << "slope1.html";
    QTest::newRow("suffixes typed") << "slope1.ovy"
                                    << "slope1.ovy"
                                    << "r.htm"
                                    << "r.htm";
    QTest::newRow("suffixes in capitals") << "SLOPE1.OVY"
                                          << "SLOPE1.OVY"
                                          << "R.HTML"
                                          << "R.HTML";
    QTest::newRow("dotted names") << "slope.v1"
                                  << "slope.v1.ovy"
                                  << "slope.v1"
                                  << "slope.v1.html";
}

// Save As and then the report of the same document, as a user types the
// names; the report never lands on the document.
void TestDocumentLife::typedNamesGetSuffixes()
{
    QFETCH(QString, documentTyped);
    QFETCH(QString, documentWritten);
    QFETCH(QString, reportTyped);
    QFETCH(QString, reportWritten);
    MdiChild *child = newDocument();
    child->resize(300, 200);
    const QString documentPath = m_dir->filePath(documentWritten);
    {
        ModalAnswer answer(ModalAnswer::chooseFile(m_dir->filePath(documentTyped)));
        // Goes through the main window's Save As slot, which hands back no result, so success is
        // read from the document's current file and title.
        QMetaObject::invokeMethod(m_window, "on_actSaveAs_triggered");
        QVERIFY(answer.answered());
    }
    QCOMPARE(child->currentFile(), QFileInfo(documentPath).canonicalFilePath());
    QCOMPARE(child->windowTitle(), documentWritten + QStringLiteral("[*]"));
    // Kept to show that the export leaves the document's bytes alone.
    const QByteArray document = readFile(documentPath);
    QVERIFY(document.contains("<DipData"));

    QString chosen;
    {
        ModalAnswer answer(ModalAnswer::chooseFile(m_dir->filePath(reportTyped)));
        QVERIFY(child->exportReportFile(chosen));
        QVERIFY(answer.answered());
    }
    QCOMPARE(chosen, m_dir->filePath(reportWritten));
    QVERIFY(readFile(chosen).startsWith("<!DOCTYPE html>"));
    QCOMPARE(readFile(documentPath), document);
    // The folder must hold exactly these two files, so a leftover under the name as typed would be
    // noticed. Both lists are sorted because the report can come before the document, as R.HTML
    // does before SLOPE1.OVY.
    QStringList files = QDir(m_dir->path()).entryList(QDir::Files);
    files.sort();
    QStringList expected { documentWritten, reportWritten };
    expected.sort();
    QCOMPARE(files, expected);
}

void TestDocumentLife::completedNameAsksBeforeReplacing_data()
{
    // "report" selects between the two ways of writing: exportReportFile when true, saveDocumentAs
    // when false.
    QTest::addColumn<bool>("report");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("button");
    QTest::newRow("document replaced") << false << "slope1.ovy"
                                       << "Yes";
    QTest::newRow("document kept") << false << "slope1.ovy"
                                   << "No";
    QTest::newRow("report replaced") << true << "slope1.html"
                                     << "Yes";
    QTest::newRow("report kept") << true << "slope1.html"
                                 << "No";
}

// The dialog asked about "slope1" only; the name written is asked about here.
void TestDocumentLife::completedNameAsksBeforeReplacing()
{
    QFETCH(bool, report);
    QFETCH(QString, existing);
    QFETCH(QString, button);
    // The existing file has the completed name. The typed name slope1 does not exist, so the file
    // dialog has no reason to ask by itself.
    const QString path = writeFile(existing, "old");
    MdiChild *child = newDocument();
    child->resize(300, 200);
    const bool replace = button == QLatin1String("Yes");

    // The answers are used in order, one per dialog. The title and text checked below are those of
    // the question box, which comes second.
    ModalAnswer answer(QList<ModalAnswer::Answer> {
        ModalAnswer::chooseFile(m_dir->filePath(QStringLiteral("slope1"))),
        ModalAnswer::clickButton(button) });
    QString chosen;
    const bool written = report ? child->exportReportFile(chosen) : child->saveDocumentAs();
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogTitle(), QStringLiteral("岚石赤平投影"));
    QCOMPARE(answer.dialogText(),
             QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(existing));
    QCOMPARE(answer.dialogTextFormat(), Qt::PlainText);
    QCOMPARE(written, replace);
    // Both sides are true when the old file is kept and false when it is replaced.
    QCOMPARE(readFile(path) == "old", !replace);
    // Just a replaced document gains a file. An exported report leaves its document untitled, and
    // so does an answer of No.
    QCOMPARE(child->isUntitled(), report || !replace);
    // The path is handed out for a report that was written; it stays empty after a refusal and in
    // the rows that save a document.
    QCOMPARE(chosen, report && replace ? path : QString());
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("slope1"))));
}

// The rows reach an open document's file in four ways: by its own name, by a name that matches
// once the suffix is added, from another window, and through a link.
void TestDocumentLife::reportRefusedOverOpenDocument_data()
{
    QTest::addColumn<QString>("reporter"); // the document whose report is written
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("target");
    QTest::newRow("its own file") << "own"
                                  << "site.html"
                                  << "site.html";
    QTest::newRow("its own file, suffix added") << "own"
                                                << "site"
                                                << "site.html";
    QTest::newRow("another window's file") << "other"
                                           << "site.htm"
                                           << "site.htm";
    QTest::newRow("a link to an open file") << "other"
                                            << "link.html"
                                            << "link.html";
}

void TestDocumentLife::reportRefusedOverOpenDocument()
{
    QFETCH(QString, reporter);
    QFETCH(QString, typed);
    QFETCH(QString, target);
    // The document is saved under a report's name, so that a report can collide with it. In the
    // link row the document is site.html and link.html points to it.
    const QString documentPath = savedDocument(
        target == QLatin1String("link.html") ? QStringLiteral("site.html") : target);
    QFile::link(documentPath, m_dir->filePath(QStringLiteral("link.html")));
    MdiChild *document = m_window->activeDocument();
    const QByteArray before = readFile(documentPath);
    // For "own" the document exports over itself; otherwise a second, untitled window does the
    // exporting.
    MdiChild *child = reporter == QLatin1String("own") ? document : newDocument();
    child->resize(300, 200);

    // The file exists: a "replace?" question comes first and is answered Yes.
    ModalAnswer answer(QList<ModalAnswer::Answer> { ModalAnswer::chooseFile(m_dir->filePath(typed)),
                                                    ModalAnswer::clickButton("Yes"),
                                                    ModalAnswer::clickButton("OK") });
    QString chosen;
    QVERIFY(!child->exportReportFile(chosen));
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogTitle(), QStringLiteral("岚石赤平投影"));
    // The message gives the chosen path with its suffix, not the file behind it: the link row
    // names link.html although the open document is site.html.
    QCOMPARE(answer.dialogText(),
             QStringLiteral("%1是已打开的文档，不能写入计算书")
                 .arg(QDir::toNativeSeparators(m_dir->filePath(target))));
    QVERIFY(chosen.isEmpty());
    QCOMPARE(readFile(documentPath), before);
    QCOMPARE(document->currentFile(), QFileInfo(documentPath).canonicalFilePath());
}

// Records the folder an open dialog starts in, then cancels it.
static ModalAnswer::Answer recordFolder(QString *folder)
{
    // Same contract as recordProposal: the string is written while the dialog is open and must
    // outlive the answer.
    return [folder](QWidget *dialog) {
        *folder = qobject_cast<QFileDialog *>(dialog)->directory().absolutePath();
        static_cast<QDialog *>(dialog)->reject();
    };
}

// The rows fix an order of preference: the last folder if it is still a folder, then the documents
// folder if it exists, then the home folder.
void TestDocumentLife::startFolders_data()
{
    QTest::addColumn<QString>("lastPath"); // empty, folder, missing, file
    QTest::addColumn<bool>("documentsExist");
    QTest::addColumn<QString>("start"); // lastpath, documents, home
    QTest::newRow("no last folder") << "empty" << true << "documents";
    QTest::newRow("no last folder, no documents folder") << "empty" << false << "home";
    QTest::newRow("last folder gone") << "missing" << true << "documents";
    QTest::newRow("last folder gone, no documents folder") << "missing" << false << "home";
    QTest::newRow("last folder is a file") << "file" << true << "documents";
    QTest::newRow("last folder exists") << "folder" << true << "lastpath";
    QTest::newRow("last folder exists, no documents folder") << "folder" << false << "lastpath";
}

// Save As and the report of a new document, and the open dialog.
void TestDocumentLife::startFolders()
{
    QFETCH(QString, lastPath);
    QFETCH(bool, documentsExist);
    QFETCH(QString, start);
    // A home of its own for each row, deleted on return; cleanup then restores the real HOME.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Stops the row before mkpath could create a folder outside the temporary home.
    QVERIFY(documents.startsWith(home.path()));
    if (documentsExist)
        QVERIFY(QDir().mkpath(documents));
    QString stored;
    if (lastPath == QLatin1String("folder"))
        stored = QDir::toNativeSeparators(m_dir->path());
    else if (lastPath == QLatin1String("missing"))
        stored = QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("gone")));
    else if (lastPath == QLatin1String("file"))
        stored = QDir::toNativeSeparators(writeFile(QStringLiteral("plain.txt"), "x"));
    // Stored after the main window was built, so the dialogs have to read the setting when they
    // open.
    QSettings().setValue(QStringLiteral("lastpath"), stored);
    const QString expected = start == QLatin1String("lastpath") ? stored
        : start == QLatin1String("documents")                   ? documents
                                                                : home.path();
    // Checks the folder function directly first; the three dialogs below must then agree with it.
    QCOMPARE(dialogStartFolder(), expected);

    MdiChild *child = newDocument();
    const QString proposal
        = expected + QLatin1Char('/') + QFileInfo(child->currentFile()).completeBaseName();
    QString proposed;
    {
        ModalAnswer answer(recordProposal(&proposed));
        QVERIFY(!child->saveDocumentAs());
        QVERIFY(answer.answered());
    }
    QCOMPARE(proposed, proposal);
    // Emptied so that the report's comparison cannot pass on the value left by the document's
    // dialog.
    proposed.clear();
    {
        ModalAnswer answer(recordProposal(&proposed));
        QString chosen;
        QVERIFY(!child->exportReportFile(chosen));
        QVERIFY(answer.answered());
    }
    QCOMPARE(proposed, proposal);

    QString folder;
    {
        ModalAnswer answer(recordFolder(&folder));
        QMetaObject::invokeMethod(m_window, "on_actOpen_triggered");
        QVERIFY(answer.answered());
    }
    QCOMPARE(folder, expected);
}

// Every name contains markup that a rich-text box would render instead of showing. The steps name
// the action, and messagesShowTextAsWritten sets up the matching state on disk.
void TestDocumentLife::messagesShowTextAsWritten_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("button");
    const QString document = QStringLiteral("<img src=x>.ovy");
    QTest::newRow("missing document") << "open missing" << document << "\"%1\"文件不存在"
                                      << "OK";
    QTest::newRow("unreadable document") << "open unreadable" << document << "无法打开文件\"%1\""
                                         << "OK";
    QTest::newRow("not a document") << "open" << document << "打开文件\"%1\"失败"
                                    << "OK";
    QTest::newRow("cannot create") << "write to folder" << document << "无法打开写入文件%1"
                                   << "OK";
    QTest::newRow("cannot write") << "write full" << document
                                  << "无法写入文件%1：文件超过允许的大小"
                                  << "OK";
    // This box quotes the file name without its folder, and its answer cancels the closing.
    QTest::newRow("unsaved changes") << "close" << document << "是否保存对'%1'的修改?"
                                     << "取消";
    QTest::newRow("report over an open document") << "report"
                                                  << "<img src=x>.html"
                                                  << "%1是已打开的文档，不能写入计算书"
                                                  << "OK";
}

// Paths, file names and document text are shown as written, in boxes
// that stand over the main window.
void TestDocumentLife::messagesShowTextAsWritten()
{
    QFETCH(QString, step);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, button);
    // The slashes in this text split it into nested folders, which is why mkpath is used. Put
    // together again, the path reads as one piece of markup.
    const QString folder = m_dir->path() + QStringLiteral("/<h1>x</h1><a href=\"http://e/\">l</a>");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QLatin1Char('/') + name;
    // The expected text keeps the double slash inside the link. The report step expects the
    // cleaned path instead, where that slash is single.
    QString shown = QDir::toNativeSeparators(path);
    if (step == QLatin1String("close"))
        shown = name;
    else if (step == QLatin1String("report"))
        shown = QDir::toNativeSeparators(QDir::cleanPath(path)); // as the dialog returns it

    rlimit savedFiles {};
    getrlimit(RLIMIT_NOFILE, &savedFiles);
    // Puts the descriptor limit back before the click, because in the "open unreadable" step the
    // box appears while no file can be opened. For the other steps this sets the value already in
    // force. The limit is captured by reference and outlives the answers that use it.
    ModalAnswer::Answer answerBox = [&savedFiles, button](QWidget *dialog) {
        setrlimit(RLIMIT_NOFILE, &savedFiles);
        ModalAnswer::clickButton(button)(dialog);
    };
    QList<ModalAnswer::Answer> answers { answerBox };
    if (step == QLatin1String("report"))
        answers = { ModalAnswer::chooseFile(path), ModalAnswer::clickButton("Yes"), answerBox };
    // Steps that write, close or export need an open document at the path; the others need at most
    // a plain file there. mid() strips the temporary folder and the slash after it, as both
    // helpers expect a relative name.
    if (step.startsWith(QLatin1String("write")) || step == QLatin1String("close")
        || step == QLatin1String("report"))
        savedDocument(path.mid(m_dir->path().size() + 1));
    else if (step != QLatin1String("open missing"))
        writeFile(path.mid(m_dir->path().size() + 1), "<html></html>");
    // A folder takes the place of the saved file, so that it can no longer be opened for writing.
    if (step == QLatin1String("write to folder"))
        QVERIFY(QFile::remove(path) && QDir().mkdir(path));
    // The open steps have no document at this point and do not use this pointer.
    MdiChild *child = m_window->activeDocument();

    ModalAnswer answer(answers);
    if (step.startsWith(QLatin1String("open"))) {
        if (step == QLatin1String("open unreadable")) {
            // No descriptor left: the file exists but cannot be opened.
            const int lowestFree = ::open("/dev/null", O_RDONLY);
            ::close(lowestFree);
            // open() returns the lowest free number, and the soft limit is one above the highest
            // number allowed. If 20 is free first, a limit of 20 permits 0 to 19, which are all
            // taken, so the next open fails.
            rlimit none = savedFiles;
            none.rlim_cur = rlim_t(lowestFree);
            setrlimit(RLIMIT_NOFILE, &none);
        }
        QVERIFY(!m_window->openDocumentFile(path));
        // Needed again here in case no box appeared and the answer never restored the limit.
        setrlimit(RLIMIT_NOFILE, &savedFiles);
    } else if (step == QLatin1String("write to folder")) {
        QVERIFY(!child->writeDocumentFile(path));
    } else if (step == QLatin1String("write full")) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit small {};
        getrlimit(RLIMIT_FSIZE, &small);
        // The untouched limit is copied before the soft value is lowered to 64 bytes, and is put
        // back before the result is checked.
        const rlimit saved = small;
        small.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &small);
        const bool written = child->writeDocumentFile(path);
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(!written);
    } else if (step == QLatin1String("close")) {
        child->setWindowModified(true);
        // The prompt is answered with cancel, so the box can be inspected without anything being
        // saved.
        mdiArea()->activeSubWindow()->close();
    } else {
        QString chosen;
        QVERIFY(!child->exportReportFile(chosen));
    }
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogTitle(), QStringLiteral("岚石赤平投影"));
    // Plain text is what keeps the markup in names from being rendered.
    QCOMPARE(answer.dialogTextFormat(), Qt::PlainText);
    QCOMPARE(answer.dialogText(), message.arg(shown));
    QVERIFY(answer.dialogText().contains(QStringLiteral("<img src=x>")));
    if (step != QLatin1String("close"))
        QVERIFY(answer.dialogText().contains(QStringLiteral("<h1>x</h1><a href=")));
    // Checked first because the next line calls through this pointer. Comparing window() accepts a
    // parent that is the main window or any widget inside it.
    QVERIFY(answer.dialogParent());
    QCOMPARE(answer.dialogParent()->window(), m_window);
}

// Supplies main() with an application object for the widgets. The .moc file is included because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDocumentLife)
#include "tst_documentlife.moc"
