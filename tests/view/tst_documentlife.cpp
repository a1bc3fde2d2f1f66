#include "app/mainwindow.h"
#include "common/largedocument.h"
#include "common/modalanswer.h"
#include "view/mdichild.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

// The life of a document on disk: open, save, save as, the unsaved-changes
// prompt, report export, and how each failure is reported.
class TestDocumentLife : public QObject
{
    Q_OBJECT

private slots:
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

private:
    QMdiArea *mdiArea() const { return m_window->findChild<QMdiArea *>(); }
    MdiChild *newDocument();
    QString writeFile(const QString &name, const QByteArray &content);
    QString savedDocument(const QString &name);

    MainWindow *m_window = nullptr;
    QTemporaryDir *m_dir = nullptr;
};

void TestDocumentLife::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("TelvoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("StrelkTest"));
}

void TestDocumentLife::init()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("startpage"), QString());
    m_dir = new QTemporaryDir;
    m_window = new MainWindow;
    m_window->show();
}

void TestDocumentLife::cleanup()
{
    for (QMdiSubWindow *window : mdiArea()->subWindowList()) {
        if (auto *child = qobject_cast<MdiChild *>(window->widget()))
            child->setWindowModified(false);
    }
    delete m_window;
    delete m_dir;
}

MdiChild *TestDocumentLife::newDocument()
{
    QMetaObject::invokeMethod(m_window, "on_actNew_triggered");
    return m_window->activeDocument();
}

QString TestDocumentLife::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

// A document written to disk by the window, with one plane.
QString TestDocumentLife::savedDocument(const QString &name)
{
    MdiChild *child = newDocument();
    StructuralPlane plane;
    plane.id = 1;
    plane.direction = 120;
    plane.angle = 60;
    plane.notes = QStringLiteral("F2");
    child->document().planes << plane;
    const QString path = m_dir->filePath(name);
    [&] { QVERIFY(child->writeDocumentFile(path)); }();
    return path;
}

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
        ModalAnswer answer(ModalAnswer::chooseFile(path));
        QVERIFY(saved->saveDocumentAs());
    }
    QCOMPARE(saved->currentFile(), QFileInfo(path).canonicalFilePath());
    QCOMPARE(saved->windowTitle(), QStringLiteral("a.ovy[*]"));
    QVERIFY(!saved->isWindowModified());
    QVERIFY(!saved->isUntitled());

    mdiArea()->activeSubWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(mdiArea()->subWindowList().isEmpty());
    QVERIFY(m_window->openDocumentFile(path));
    MdiChild *opened = m_window->activeDocument();
    QVERIFY(opened);
    QCOMPARE(mdiArea()->subWindowList().size(), 1);
    QCOMPARE(opened->document().planes.size(), 1);
    QCOMPARE(opened->document().planes[0].notes, QStringLiteral("F2"));
    QVERIFY(opened->document().planes[0].calculated);
    QVERIFY(!opened->isWindowModified());

    // A plain save writes to the same file again.
    opened->document().planes[0].direction = 200;
    QVERIFY(opened->saveDocument());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("200"));
}

void TestDocumentLife::saveAsCancelKeepsTarget()
{
    const QString path = savedDocument(QStringLiteral("keep.ovy"));
    MdiChild *child = m_window->activeDocument();
    {
        ModalAnswer answer(ModalAnswer::chooseFile(QString()));
        QVERIFY(!child->saveDocumentAs());
        QVERIFY(answer.answered());
    }
    QCOMPARE(child->currentFile(), QFileInfo(path).canonicalFilePath());
    QVERIFY(child->saveDocument());
}

void TestDocumentLife::saveFailures_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    // Root ignores permission bits: provoke failures that hold for root too.
    QTest::newRow("parent folder missing") << "missing/a.ovy" << "无法打开写入文件%1";
    QTest::newRow("parent is a file") << "plain.txt/a.ovy" << "无法打开写入文件%1";
    QTest::newRow("target is a folder") << "folder.ovy" << "无法打开写入文件%1";
    // The file-size limit stops the write at commit, as a full disk would.
    QTest::newRow("disk full at commit") << "full.ovy" << "无法写入文件%1%";
}

void TestDocumentLife::saveFailures()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    writeFile(QStringLiteral("plain.txt"), "not a folder");
    QDir(m_dir->path()).mkdir(QStringLiteral("folder.ovy"));
    const QString path = savedDocument(QStringLiteral("previous.ovy"));
    QFile previous(path);
    previous.open(QIODevice::ReadOnly);
    const QByteArray before = previous.readAll();
    previous.close();

    MdiChild *child = m_window->activeDocument();
    child->setWindowModified(true);
    const QString badPath = m_dir->filePath(target);
    ModalAnswer answer(ModalAnswer::clickButton(QStringLiteral("OK")));
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    if (target == QLatin1String("full.ovy")) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    const bool written = child->writeDocumentFile(badPath);
    setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY(!written);
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogTitle(), QStringLiteral("岚石赤平投影"));
    QCOMPARE(answer.dialogText(), message.arg(QDir::toNativeSeparators(badPath)));
    QVERIFY(!QApplication::overrideCursor());
    // State unchanged, previous file intact.
    QCOMPARE(child->currentFile(), QFileInfo(path).canonicalFilePath());
    QVERIFY(child->isWindowModified());
    QVERIFY(previous.open(QIODevice::ReadOnly));
    QCOMPARE(previous.readAll(), before);
}

void TestDocumentLife::openFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "gone.ovy" << QByteArray() << "\"%1\"文件不存在";
    QTest::newRow("folder") << "dir.ovy" << QByteArray() << "\"%1\"文件不存在";
    QTest::newRow("not a document") << "x.ovy" << QByteArray("<html></html>")
                                    << "打开文件\"%1\"失败";
    QTest::newRow("newer version")
        << "new.ovy"
        << QByteArray("<?xml version=\"1.0\"?><DipData><FileVer version=\"2.01\"/></DipData>")
        << "打开文件\"%1\"失败";
    QTest::newRow("truncated")
        << "cut.ovy"
        << QByteArray("<?xml version=\"1.0\"?><DipData><FileVer version=\"2.0\"/><BaseI")
        << "打开文件\"%1\"失败";
    QTest::newRow("larger than 16 MiB")
        << "large.ovy" << documentOfSize(16 * 1024 * 1024 + 1) << "打开文件\"%1\"失败";
    const QByteArray longNote = "<DipData><Dips><Dip id=\"1\" notes=\"" + QByteArray(65537, 'x')
        + "\"/></Dips></DipData>";
    QTest::newRow("note longer than 65,536 characters")
        << "long.ovy" << longNote << "打开文件\"%1\"失败";
}

void TestDocumentLife::openFailures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QString path = m_dir->filePath(name);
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
    newDocument();
    QVERIFY(m_window->activeDocument() != first);
    // A relative spelling of the same file finds the same window.
    const QString before = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    const bool opened = m_window->openDocumentFile(QStringLiteral("./twice.ovy"));
    QDir::setCurrent(before);
    QVERIFY(opened);
    QCOMPARE(m_window->activeDocument(), first);
    QCOMPARE(mdiArea()->subWindowList().size(), 2);
}

// Records the name a save dialog proposes, then cancels it.
static ModalAnswer::Answer recordProposal(QString *proposed)
{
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
    QCOMPARE(proposed, QFileInfo(path).canonicalPath() + QStringLiteral("/b"));
}

void TestDocumentLife::promptSaveWritesFile()
{
    const QString path = savedDocument(QStringLiteral("prompt.ovy"));
    MdiChild *child = m_window->activeDocument();
    child->document().baseInfo.ProjectName = QStringLiteral("保存测试");
    child->setWindowModified(true);
    ModalAnswer answer(ModalAnswer::clickButton(QStringLiteral("保存")));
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
    const QImage picture = QImage::fromData(QByteArray::fromBase64(html.mid(start, end - start).toLatin1()), "PNG");
    QCOMPARE(picture.size(), child->size());

    // A cancelled dialog exports nothing.
    ModalAnswer cancel(ModalAnswer::chooseFile(QString()));
    QString none;
    QVERIFY(!child->exportReportFile(none));
    QVERIFY(none.isEmpty());
}

QTEST_MAIN(TestDocumentLife)
#include "tst_documentlife.moc"
