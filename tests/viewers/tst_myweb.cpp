/*
 * Runs real viewer windows through address handling, page loading, script dialogs, a failed load
 * and saving as PDF. Most tests write a small HTML page into a temporary folder, load it and wait
 * for a signal, since loading and PDF writing finish later in the event loop. Signal spies are
 * therefore set up before the action they watch. For modal dialogs the answers are likewise
 * prepared before the dialog opens. The program has its own main function because the web engine
 * is prepared before the application object exists.
 */
#include "common/modalanswer.h"
#include "viewers/myweb.h"
#include "viewers/quietwebpage.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

class TestMyWeb : public QObject
{
    Q_OBJECT

private slots:
    void targetsBecomeUrls_data();
    void targetsBecomeUrls();
    void showsLocalReportWithTitle();
    void pageOpensNoDialogs();
    void failedLoadKeepsViewer();
    void savesShownPageAsPdf();
    void typedPdfNameAsksBeforeReplacing_data();
    void typedPdfNameAsksBeforeReplacing();
};

void TestMyWeb::targetsBecomeUrls_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("web address") << "https://example.org/a" << QUrl("https://example.org/a");
    // A path without a scheme must become a file URL; the space in the name checks that it is
    // taken as a path and not parsed as an address.
    QTest::newRow("absolute file")
        << "/data/report 1.html" << QUrl::fromLocalFile("/data/report 1.html");
    QTest::newRow("resource") << "qrc:/start/index.html" << QUrl("qrc:/start/index.html");
}

void TestMyWeb::targetsBecomeUrls()
{
    QFETCH(QString, target);
    QFETCH(QUrl, url);
    QCOMPARE(MyWeb::targetUrl(target), url);
}

// The viewer keeps ownership of the view; the result is null if it has no such child.
static QWebEngineView *viewOf(MyWeb &viewer)
{
    return viewer.findChild<QWebEngineView *>();
}

// Returns false both when the page reports a failed load and when no signal comes within 30
// seconds. The signal's argument is read only after a successful wait, as the spy's list is empty
// otherwise.
static bool loadAndWait(MyWeb &viewer, const QString &target)
{
    QSignalSpy finished(viewOf(viewer), &QWebEngineView::loadFinished);
    viewer.navigate(target);
    return finished.wait(30000) && finished.first().first().toBool();
}

void TestMyWeb::showsLocalReportWithTitle()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("报告.html"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A 1×1 PNG embedded the way the report embeds the net.
    file.write("<html><head><meta charset=\"utf-8\"><title>计算书 测试</title></head><body>"
               "<img src=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAf"
               "FcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==\"></body></html>");
    // Closing flushes the buffered text, so that the viewer reads the whole page from disk.
    file.close();

    MyWeb viewer;
    viewer.show();
    QCOMPARE(viewer.windowTitle(), QStringLiteral("起始页"));
    QVERIFY(loadAndWait(viewer, path));
    // The title may arrive after the load has finished, so the comparison is repeated until it
    // holds or times out.
    QTRY_COMPARE(viewer.pageTitle(), QStringLiteral("计算书 测试"));
}

void TestMyWeb::pageOpensNoDialogs()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dialogs.html"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The script runs to its last statement only if none of the three calls blocks. A refused
    // confirm gives false and a refused prompt gives null, hence the title "done false null".
    file.write("<html><head><title>start</title><script>"
               "alert('a'); var c = confirm('b'); var p = prompt('c', 'd');"
               "document.title = 'done ' + c + ' ' + p;"
               "</script></head><body></body></html>");
    file.close();

    MyWeb viewer;
    viewer.show();
    QVERIFY(qobject_cast<QuietWebPage *>(viewOf(viewer)->page()));
    QVERIFY(loadAndWait(viewer, path));
    QTRY_COMPARE(viewer.pageTitle(), QStringLiteral("done false null"));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMyWeb::failedLoadKeepsViewer()
{
    MyWeb viewer;
    viewer.show();
    QSignalSpy finished(viewOf(viewer), &QWebEngineView::loadFinished);
    viewer.navigate(QStringLiteral("/no/such/folder/report.html"));
    // The wait and the result are checked separately, because loadAndWait would return false for a
    // timeout as well as for a load that failed as expected.
    QVERIFY(finished.wait(30000));
    QVERIFY(!finished.first().first().toBool());
    QVERIFY(viewer.isVisible());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMyWeb::savesShownPageAsPdf()
{
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("report.html"));
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><head><meta charset=\"utf-8\"><title>计算书</title></head><body>"
               "<h2>工程名称：PDF-check</h2></body></html>");
    file.close();

    MyWeb viewer;
    viewer.show();
    QVERIFY(loadAndWait(viewer, page));
    const QString pdfPath = dir.filePath(QStringLiteral("report.pdf"));
    QSignalSpy saved(&viewer, &MyWeb::pdfSaved);
    viewer.saveAsPdf(pdfPath);
    QVERIFY(saved.wait(30000));
    // The signal carries the path first and then whether saving succeeded.
    QCOMPARE(saved.first().at(0).toString(), pdfPath);
    QVERIFY(saved.first().at(1).toBool());
    QFile pdf(pdfPath);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // One short page of text: one page object, no picture of the page.
    const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page(?!s)"));
    // Latin-1 maps each byte to one character, so binary parts of the PDF do not disturb the
    // search. The pattern counts "/Type /Page" but not "/Type /Pages", the node that holds the
    // pages.
    QCOMPARE(QString::fromLatin1(bytes.constData(), bytes.size()).count(pageObject), 1);
    QVERIFY(!bytes.contains("/Subtype /Image"));
}

void TestMyWeb::typedPdfNameAsksBeforeReplacing_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("replaced") << "Yes";
    QTest::newRow("kept") << "No";
}

// The file dialog asked about "report" only; the PDF written is "report.pdf",
// which exists, so the viewer asks before replacing it.
void TestMyWeb::typedPdfNameAsksBeforeReplacing()
{
    QFETCH(QString, button);
    const bool replace = button == QLatin1String("Yes");
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("page.html"));
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>计算书</title></head><body>PDF</body></html>");
    file.close();
    const QString pdfPath = dir.filePath(QStringLiteral("report.pdf"));
    QFile existing(pdfPath);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    // Does not begin with "%PDF", so the end of the test can tell the old file from a new one.
    existing.write("old");
    existing.close();

    MyWeb viewer;
    viewer.show();
    QVERIFY(loadAndWait(viewer, page));
    // Stands in for a right click: emitting the view's signal opens the viewer's context menu.
    emit viewOf(viewer)->customContextMenuRequested(QPoint(10, 10));
    // A guarded pointer, since the menu may be deleted while the action runs; it is tested again
    // before being closed.
    const QPointer<QMenu> menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    const QList<QAction *> actions = menu->actions();
    const auto save = std::find_if(actions.cbegin(), actions.cend(), [](QAction *action) {
        return action->text() == QStringLiteral("另存为PDF…");
    });
    QVERIFY(save != actions.cend());

    QSignalSpy saved(&viewer, &MyWeb::pdfSaved);
    // The answers must be in place before the action is triggered, in the order the dialogs
    // appear: first the name without its ending, then the button of the question about replacing.
    ModalAnswer answer(QList<ModalAnswer::Answer> {
        ModalAnswer::chooseFile(dir.filePath(QStringLiteral("report"))),
        ModalAnswer::clickButton(button) });
    (*save)->trigger();
    if (menu)
        menu->close();
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogText(),
             QStringLiteral("report.pdf already exists.\nDo you want to replace it?"));
    // After "No" there is no signal to wait for, so a short pause gives an unwanted save time to
    // show up in the count.
    if (replace)
        QVERIFY(saved.wait(30000));
    else
        QTest::qWait(200);
    QCOMPARE(saved.count(), replace ? 1 : 0);
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll().startsWith("%PDF"), replace);
    // Nothing may be left under the name as it was typed, without ".pdf".
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("report"))));
}

int main(int argc, char *argv[])
{
    // Must stay before the QApplication line, which is why QTEST_MAIN, which creates the
    // application itself, is not used here.
    MyWeb::prepareWebEngine();
    QApplication app(argc, argv);
    TestMyWeb test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_myweb.moc"
