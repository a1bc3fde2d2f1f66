/*
 * Drives the main window through its actions, found by object name, and checks documents, prompts,
 * settings and action states. All tests share the one MainWindow made by initTestCase. cleanup
 * runs after each test and each data row, closing every subwindow and clearing the settings, so a
 * test can count on an empty MDI area. The counter for new file names runs on across tests, so
 * expected names are worked out from its current value.
 */
#include "app/mainwindow.h"
#include "common/modalanswer.h"
#include "view/mdichild.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void newDocumentsAreNumberedOnce();
    void closePromptAnswers_data();
    void closePromptAnswers();
    void exitRefusedKeepsProgramRunning();
    void refreshActions_data();
    void refreshActions();
    void projectionSwitchesFollowMode();
    void markCyclesWithoutModifying();
    void resultMenuEndsWithFigureAndPrint();

private:
    QMdiArea *mdiArea() const { return m_window->findChild<QMdiArea *>(QStringLiteral("mdiArea")); }
    // Gives null for an unknown name; refreshActions checks for that before it uses the actions of
    // its list.
    QAction *action(const char *name) const { return m_window->findChild<QAction *>(QLatin1String(name)); }
    MdiChild *newDocument();
    void discardAll();

    MainWindow *m_window = nullptr;
};

void TestMainWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Set before the first QSettings, because the default constructor picks its storage by these
    // names.
    QCoreApplication::setOrganizationName(QStringLiteral("TelvoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("StrelkTest"));
    QSettings().clear();
    QSettings().setValue(QStringLiteral("startpage"), QString());
    m_window = new MainWindow;
    m_window->show();
}

void TestMainWindow::cleanup()
{
    discardAll();
    // Closed windows store their view choices; start each case afresh.
    QSettings().clear();
    QSettings().setValue(QStringLiteral("startpage"), QString());
}

// The test relies on the new window becoming the active one at once.
MdiChild *TestMainWindow::newDocument()
{
    action("actNew")->trigger();
    return m_window->activeDocument();
}

// Closes every window, answering "不保存" to each prompt.
void TestMainWindow::discardAll()
{
    // subWindowList returns a copy, so closing windows does not disturb the loop.
    for (QMdiSubWindow *window : mdiArea()->subWindowList()) {
        // Without the modified mark the close asks nothing. Plain widgets, such as the viewer in
        // refreshActions, fail the cast and are just closed.
        if (auto *child = qobject_cast<MdiChild *>(window->widget()))
            child->setWindowModified(false);
        window->close();
    }
    // Closed subwindows are removed by deferred deletion, which ordinary event processing may
    // leave pending, so these events are sent explicitly. The macro below then keeps the event
    // loop turning until the list is empty or its time runs out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(mdiArea()->subWindowList().isEmpty());
}

void TestMainWindow::newDocumentsAreNumberedOnce()
{
    // If the counter stands at 5, the titles carry 5, 6 and 7, and the document made after closing
    // them gets 8: numbers of closed documents are not used again. The [*] in a title is the place
    // where Qt shows the modified mark.
    const int first = MdiChild::untitledCounter;
    QStringList titles;
    for (int i = 0; i < 3; ++i)
        titles << newDocument()->windowTitle();
    QCOMPARE(titles, (QStringList{QStringLiteral("新文件%1.ovy[*]").arg(first),
                                  QStringLiteral("新文件%1.ovy[*]").arg(first + 1),
                                  QStringLiteral("新文件%1.ovy[*]").arg(first + 2)}));
    QVERIFY(m_window->activeDocument()->isWindowModified());

    discardAll();
    QCOMPARE(newDocument()->currentFile(), QStringLiteral("新文件%1.ovy").arg(first + 3));
}

void TestMainWindow::closePromptAnswers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("windowCloses");
    QTest::newRow("discard") << QStringLiteral("不保存") << true;
    QTest::newRow("cancel") << QStringLiteral("取消") << false;
}

void TestMainWindow::closePromptAnswers()
{
    QFETCH(QString, button);
    QFETCH(bool, windowCloses);

    MdiChild *child = newDocument();
    // Any value but 0 would do: a missing setting reads as 0, so 3 shows that the choice was
    // really stored.
    child->document().baseInfo.ShowMark = 3;
    const QString name = child->currentFile();
    // Set up before the close, which does not return until the prompt has been answered.
    ModalAnswer answer(ModalAnswer::clickButton(button));
    mdiArea()->activeSubWindow()->close();
    // The subwindow leaves the list when it is deleted, so the pending deletion is carried out
    // before the list is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogTitle(), QStringLiteral("岚石赤平投影"));
    QCOMPARE(answer.dialogText(), QStringLiteral("是否保存对'%1'的修改?").arg(name));
    QCOMPARE(mdiArea()->subWindowList().isEmpty(), windowCloses);
    // Only a window that was allowed to close stores its view choices.
    QCOMPARE(QSettings().value(QStringLiteral("show")).toInt(), windowCloses ? 3 : 0);
}

void TestMainWindow::exitRefusedKeepsProgramRunning()
{
    // A new document counts as modified, so closing the main window has to ask about it.
    newDocument();
    ModalAnswer answer(ModalAnswer::clickButton(QStringLiteral("取消")));
    QVERIFY(!m_window->close());
    QVERIFY(answer.answered());
    QVERIFY(m_window->isVisible());
    QCOMPARE(mdiArea()->subWindowList().size(), 1);
}

// Each string has one character per action, 15 in all, and '-' leaves the checked state untested.
// With input active the first eight actions are enabled. With analysis active the data action is
// off, and of each projection pair just the current choice stays enabled: for lower poles,
// 110010111111111 enables actDown and actPole but not actUpper and actBigCircle.
void TestMainWindow::refreshActions_data()
{
    QTest::addColumn<QString>("active");  // none, viewer, input, analysis
    QTest::addColumn<bool>("upperMode");
    QTest::addColumn<bool>("bigCircle");
    // Enabled and checked states, in the order of `names` below.
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("checked");
    // save saveAs data upper down big pole analyse mark report cad pic txt figure print
    QTest::newRow("none") << "none" << true << true << "000000000000000"
                          << "---------------";
    QTest::newRow("viewer") << "viewer" << true << true << "000000000000000"
                            << "---------------";
    QTest::newRow("input upper circles") << "input" << true << true << "111111110000000"
                                         << "---101000------";
    QTest::newRow("input lower poles") << "input" << false << false << "111111110000000"
                                       << "---010100------";
    QTest::newRow("analysis upper circles") << "analysis" << true << true << "110101011111111"
                                            << "---1010100-----";
    QTest::newRow("analysis lower poles") << "analysis" << false << false << "110010111111111"
                                          << "---0101100-----";
}

void TestMainWindow::refreshActions()
{
    QFETCH(QString, active);
    QFETCH(bool, upperMode);
    QFETCH(bool, bigCircle);
    QFETCH(QString, enabled);
    QFETCH(QString, checked);
    // The order must match the columns of the strings above, since both are read by the same
    // index.
    const char *names[]
        = { "actSave",      "actSaveAs", "actData",    "actUpper",        "actDown",
            "actBigCircle", "actPole",   "actAnalyse", "actMark",         "actReport",
            "actCAD",       "actPIC",    "actTXT",     "actExportFigure", "actPrint" };

    if (active == QLatin1String("viewer")) {
        // A subwindow without an MdiChild must leave the listed actions disabled, just as with no
        // window at all.
        QMdiSubWindow *viewer = mdiArea()->addSubWindow(new QWidget);
        viewer->show();
        mdiArea()->setActiveSubWindow(viewer);
    } else if (active != QLatin1String("none")) {
        MdiChild *child = newDocument();
        // The fields are set directly, not through actions, so the window does not learn of the
        // change until refreshActions is called.
        child->document().baseInfo.UpperMode = upperMode;
        child->document().baseInfo.BigCircle = bigCircle;
        child->document().analysisOff = active == QLatin1String("input");
    }
    m_window->refreshActions();

    for (int i = 0; i < int(std::size(names)); ++i) {
        QAction *act = action(names[i]);
        QVERIFY2(act, names[i]);
        QVERIFY2(act->isEnabled() == (enabled[i] == QLatin1Char('1')), names[i]);
        if (checked[i] != QLatin1Char('-'))
            QVERIFY2(act->isChecked() == (checked[i] == QLatin1Char('1')), names[i]);
    }
    // These do not depend on the active window and must be enabled in every row.
    for (const char *always : {"actNew", "actOpen", "actExit", "actDock", "actDesklnk", "actAbout"})
        QVERIFY2(action(always)->isEnabled(), always);
    QCOMPARE(m_window->statusBar()->isEnabled(), active == QLatin1String("input")
                                                     || active == QLatin1String("analysis"));
}

void TestMainWindow::projectionSwitchesFollowMode()
{
    MdiChild *child = newDocument();
    // A new document is already marked modified; without this reset the checks of the mark below
    // would prove nothing.
    child->setWindowModified(false);

    // Analysis on: the checked hemisphere cannot be switched off.
    action("actAnalyse")->trigger();
    // A new document starts in input mode, so the first trigger turns the analysis on. Switching
    // it either way must not count as a change to the document.
    QVERIFY(!child->document().analysisOff);
    QVERIFY(!child->isWindowModified());
    action("actUpper")->trigger();
    QVERIFY(child->document().baseInfo.UpperMode);
    QVERIFY(action("actUpper")->isChecked());

    // Input mode: switching the hemisphere re-projects and marks modified.
    action("actAnalyse")->trigger();
    QVERIFY(child->document().analysisOff);
    QVERIFY(!child->isWindowModified());
    action("actUpper")->trigger();
    // Triggering the hemisphere that is already checked switches to the other one.
    QVERIFY(!child->document().baseInfo.UpperMode);
    QVERIFY(action("actDown")->isChecked());
    QVERIFY(!action("actUpper")->isChecked());
    QVERIFY(child->isWindowModified());

    // Reset again, so that the mark found below comes from the pole switch and not from the
    // hemisphere.
    child->setWindowModified(false);
    action("actPole")->trigger();
    QVERIFY(!child->document().baseInfo.BigCircle);
    QVERIFY(action("actPole")->isChecked());
    QVERIFY(!action("actBigCircle")->isChecked());
    QVERIFY(child->isWindowModified());
}

void TestMainWindow::markCyclesWithoutModifying()
{
    MdiChild *child = newDocument();
    child->setWindowModified(false);
    // actMark is enabled only with the analysis on, and triggering a disabled action has no
    // effect.
    action("actAnalyse")->trigger();
    const qint16 first = child->document().baseInfo.ShowMark;
    QList<int> seen;
    for (int i = 0; i < 4; ++i) {
        action("actMark")->trigger();
        seen << child->document().baseInfo.ShowMark;
    }
    // The mark steps through four values and wraps round: starting at 1 it takes 2, 3, 0 and 1.
    // Four triggers therefore end at the starting value.
    QCOMPARE(seen.last(), int(first));
    QCOMPARE(seen.first(), (first + 1) % 4);
    QVERIFY(!child->isWindowModified());
}

void TestMainWindow::resultMenuEndsWithFigureAndPrint()
{
    auto *menu = m_window->findChild<QMenu *>(QStringLiteral("menu_3"));
    QVERIFY(menu);
    // Separators are written as "|", so the comparison covers the grouping and order as well as
    // the entries; adding or moving one fails the test.
    QStringList entries;
    for (QAction *entry : menu->actions())
        entries << (entry->isSeparator() ? QStringLiteral("|") : entry->objectName());
    QCOMPARE(entries,
             (QStringList { "actAnalyse", "|", "actMark", "actCAD", "actPIC", "actTXT", "|",
                            "actReport", "actExportFigure", "actPrint" }));
    QCOMPARE(action("actExportFigure")->text(), QStringLiteral("导出图形…"));
    QCOMPARE(action("actPrint")->text(), QStringLiteral("打印…"));
    // Menu entries only: the tool bar keeps its buttons.
    auto *toolBar = m_window->findChild<QToolBar *>(QStringLiteral("toolBar"));
    QVERIFY(!toolBar->actions().contains(action("actExportFigure")));
    QVERIFY(!toolBar->actions().contains(action("actPrint")));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
