/*
 * Drives one shared main window with mouse, keyboard and menu input, and compares its result tree,
 * its sketch and the document data with expected values. The window is opened once; after each
 * test its subwindows are closed and the settings wiped, so a test begins by making its own
 * document. Tests that write into a document directly must rebuild the tree before looking for
 * rows, which are found by the integer code in column 1. A ModalAnswer has to exist before the
 * click or action that opens a dialog, because that call blocks until the dialog closes. Where
 * rows or pictures may be reused, the reference is a fresh fill of a separate tree, or a fresh
 * drawing, from the same data.
 */
#include "app/mainwindow.h"
#include "app/resulttree.h"
#include "common/modalanswer.h"
#include "core/drawingstyle.h"
#include "dialogs/datadialog.h"
#include "generateddocument.h"
#include "view/mdichild.h"
#include "view/slopesketch.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

// Test columns hold QList<StructuralPlane> as QVariants. Declaring the element type is enough,
// since Qt then accepts a QList of it too. The macro specialises a Qt template, so it has to stand
// outside the anonymous namespace.
Q_DECLARE_METATYPE(StructuralPlane)

namespace {

// Sets just the fields that tests compare or list. The dips, the highlight and the calculated flag
// keep the type's own defaults, so tests that need them assign them afterwards.
StructuralPlane record(qint32 id, double direction, double angle, qint32 type = Joint,
                       const QString &notes = QString(), qint32 state = NotEvaluated)
{
    StructuralPlane p;
    p.id = id;
    p.direction = direction;
    p.angle = angle;
    p.type = type;
    p.notes = notes;
    p.state = state;
    return p;
}

// Column 0 and column 1 of every row, top-level rows as "name", children
// as "  name | value".
QStringList treeLines(const QTreeWidget *tree)
{
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *top = tree->topLevelItem(i);
        lines << top->text(0);
        // The two-string arg() fills both places in one pass, so a name that happened to contain
        // "%2" would not be taken for a placeholder.
        for (int j = 0; j < top->childCount(); ++j)
            lines
                << QStringLiteral("  %1 | %2").arg(top->child(j)->text(0), top->child(j)->text(1));
    }
    return lines;
}

// The offscreen platform does not activate a new modal dialog by itself.
void activate(QWidget *dialog)
{
    // Keys are later sent to QApplication::focusWidget(), which lies inside the dialog only once
    // the dialog is active. QTRY_COMPARE runs the event loop while it waits; on a timeout it
    // leaves this helper, not its caller.
    dialog->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), dialog);
}

// Builds without the projection or the analysis leave records unprojected
// and unjudged; the checks that need them run once those are built.
bool geometryBuilt()
{
    // Asks a throwaway document right after construction, so the answer depends on the build alone
    // and no open document is touched.
    return DataCenter().slope.calculated;
}

bool analysisBuilt()
{
    // The verdict texts serve as the probe: a newly constructed document has some only when the
    // analysis is there to supply them.
    return !DataCenter().stateTexts.isEmpty();
}

// Every row as "name | value | code", with "+" when expanded and "*" when
// selected, and the current row's name last.
QStringList treeState(const QTreeWidget *tree)
{
    QStringList lines;
    // QTreeWidgetItemIterator takes a non-const tree, hence the cast; the walk only reads. It goes
    // parent before children, so two trees compare equal only if their rows also stand in the same
    // order.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it) {
        const QTreeWidgetItem *item = *it;
        lines << QStringLiteral("%1 | %2 | %3%4%5")
                     .arg(item->text(0), item->text(1))
                     .arg(ResultTree::rowCode(item, 1))
                     .arg(item->isExpanded() ? "+" : "", item->isSelected() ? "*" : "");
    }
    // The current row is recorded separately because it can differ from the selection: a tree may
    // have a current row with nothing selected.
    lines << (tree->currentItem() ? tree->currentItem()->text(0)
                                  : QStringLiteral("no current row"));
    return lines;
}

// A mark on the first row that only these very rows carry, not a rebuild's.
constexpr int KeptMarkRole = Qt::UserRole + 77;
// A width for the name column that no tree has by itself.
constexpr int WidenedNames = 234;

// Everything a picture is drawn from, highlights included.
void copyDocument(const DataCenter &from, DataCenter &to)
{
    // The target is reused for several pictures within one test, so a field left out here would
    // keep its earlier value and the reference would no longer match. A new field that affects
    // drawing has to be added to this list.
    to.baseInfo = from.baseInfo;
    to.analysisOff = from.analysisOff;
    to.slope = from.slope;
    to.planes = from.planes;
    to.wedges = from.wedges;
    to.resultTexts = from.resultTexts;
    const JudgeZone &zone = from.judgeZone;
    // The modes go in first. Whatever setModes does to the zone, the radius, window ends and
    // outlines assigned after it end up as copies of the source's.
    to.judgeZone.setModes(zone.upperMode, zone.bigCircle, zone.topple);
    to.judgeZone.frictionRadius = zone.frictionRadius;
    to.judgeZone.windowEnd1 = zone.windowEnd1;
    to.judgeZone.windowEnd2 = zone.windowEnd2;
    to.judgeZone.poleEnvelope = zone.poleEnvelope;
    to.judgeZone.slideZone = zone.slideZone;
    to.judgeZone.slideWings = zone.slideWings;
    to.judgeZone.toppleZone = zone.toppleZone;
    to.stateTexts = from.stateTexts;
}

// Fresh settings; an empty start page keeps the web view out of these tests.
void clearSettings()
{
    // Both temporaries open the store named by the application and organisation names, so those
    // must be set before this is called.
    QSettings().clear();
    QSettings().setValue(QStringLiteral("startpage"), QString());
}

// Closes a dialog that a failed check left open, so the test goes on.
auto rejectWhenLeft(QWidget *dialog)
{
    // The result must be kept in a named variable, since the guard acts when it is destroyed. A
    // failed QVERIFY inside a dialog callback returns from the callback alone; without this the
    // modal dialog would stay open and block the test. The widget passed in must really be a
    // QDialog because the cast is unchecked.
    return qScopeGuard([dialog] {
        if (dialog->isVisible())
            static_cast<QDialog *>(dialog)->reject();
    });
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with the suffix _data
// supplies the rows for the one without it. All of them share one window, so state that cleanup()
// does not reset, such as the drawing style or the window size, has to be restored by the test
// that changes it.
class TestResultTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this after each data row too, not just once for each test function.
    void cleanup();

    void rows_data();
    void rows();
    void storedViewChoices_data();
    void storedViewChoices();
    void codesAndLook();
    void headerHiddenUntilFirstRebuild();
    void clickSelectsRecord_data();
    void clickSelectsRecord();
    void clickInputModeLeavesSketch();
    void viewerOnlyGivesEmptyTreeAndNeutralSketch();
    void analysisSwitchRebuildsAndBlanks();
    void doubleClickEdits_data();
    void doubleClickEdits();
    void doubleClickToggles();
    void doubleClickCancelChangesNothing();
    void doubleClickDoesNothingInAnalysis();
    void dataCommandByKeyboard();
    void dataCommandCancelled();
    void clickFindsEveryWedge_data();
    void clickFindsEveryWedge();
    void twelvePlanes_data();
    void twelvePlanes();
    void keptTreeEqualsRebuild_data();
    void keptTreeEqualsRebuild();
    void closingFreesItsTree_data();
    void closingFreesItsTree();
    void shownPictureFollowsEdits_data();
    void shownPictureFollowsEdits();
    void rowsJoinBetweenReports_data();
    void rowsJoinBetweenReports();

private:
    // Looked up by name on each call, since the tree in sight changes with the active document. A
    // pointer kept across a switch refers to the tree that was left behind.
    QTreeWidget *tree() const
    {
        return m_window->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
    }
    SlopeSketch *sketch() const
    {
        return m_window->findChild<SlopeSketch *>(QStringLiteral("widgetSketch"));
    }
    QMdiArea *mdiArea() const { return m_window->findChild<QMdiArea *>(QStringLiteral("mdiArea")); }
    // The name must be the object name of an action in the window, because callers use the result
    // without a null check.
    QAction *action(const char *name) const
    {
        return m_window->findChild<QAction *>(QLatin1String(name));
    }
    MdiChild *newDocument();
    MdiChild *newDocumentWithPlanes();
    // The step is one of the names used in the data tables, such as "analysis" or "click plane";
    // an unknown name fails the test.
    void edit(const QString &step);
    void switchTo(MdiChild *child);
    QMdiSubWindow *windowOf(const MdiChild *child) const;
    void leaveKeepingRows(QMdiSubWindow *to);
    QTreeWidgetItem *row(int code) const;
    void click(QTreeWidgetItem *item, int column);
    void doubleClick(QTreeWidgetItem *item, int column);
    void checkSketch(double face, double hatch, double caption);
    QPoint cellCentre(QTreeWidgetItem *item, int column) const;

    // Created in initTestCase and used by the helpers and most tests, so a test that fails early
    // still leaves it in place for the next one.
    MainWindow *m_window = nullptr;
};

void TestResultTree::initTestCase()
{
    // The names below choose the store that a default-constructed QSettings opens. They are set
    // before clearSettings() so that it wipes the tests' own store, and before the window is built
    // so that it reads from there.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("TelvoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("StrelkTest"));
    clearSettings();
    m_window = new MainWindow;
    m_window->resize(1511, 932);
    m_window->show();
    // Focus and key events need an active window, so a window that does not become active stops
    // the run here and not later with a puzzling focus failure.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void TestResultTree::cleanup()
{
    // The list also holds plain QWidget viewers that tests add, which is why the cast may give
    // null. For documents the modified flag is dropped first, so that closing does not depend on
    // the edits a test made.
    for (QMdiSubWindow *window : mdiArea()->subWindowList()) {
        if (auto *child = qobject_cast<MdiChild *>(window->widget()))
            child->setWindowModified(false);
        window->close();
    }
    // Objects passed to deleteLater() normally go only when control returns to the event loop.
    // Sending these events here removes them before the next test begins.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(mdiArea()->subWindowList().isEmpty());
    // Done after the windows have gone, so that anything stored while they close is wiped as well
    // and cannot reach the next test's documents.
    clearSettings();
}

// The trigger works synchronously, so the new document is already the active one on return. The
// subwindow owns it; the pointer is good until that window closes.
MdiChild *TestResultTree::newDocument()
{
    action("actNew")->trigger();
    return m_window->activeDocument();
}

// Gives null when no shown row has the code, for example 3000 while no wedges are listed. A
// rebuild replaces the rows, so callers ask again after each action and do not keep the item.
QTreeWidgetItem *TestResultTree::row(int code) const
{
    for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
        if (ResultTree::rowCode(*it, 1) == code)
            return *it;
    }
    return nullptr;
}

// A null item is reported as a failure here and nothing is clicked, but the calling test goes on
// to its next statement.
void TestResultTree::click(QTreeWidgetItem *item, int column)
{
    QVERIFY(item);
    // Item views receive mouse events on their viewport, so both the target widget and the
    // coordinates are the viewport's, not the tree's.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, cellCentre(item, column));
}

QPoint TestResultTree::cellCentre(QTreeWidgetItem *item, int column) const
{
    // Scrolling comes first because the rectangle is given in viewport coordinates at the current
    // scroll position; in a long list the row would otherwise lie outside the view.
    tree()->scrollToItem(item);
    const QRect row = tree()->visualItemRect(item);
    const QHeaderView *header = tree()->header();
    // The middle of the part of the cell that is on screen.
    const int left = qMax(header->sectionViewportPosition(column), row.left());
    // Suppose a column starts at 100 and is 300 wide in a viewport 250 wide: left is 100, right is
    // min(400, 250) = 250, and the click goes to x = 175. The plain middle of the column, also
    // 250, would already be outside.
    const int right = qMin(header->sectionViewportPosition(column) + header->sectionSize(column),
                           tree()->viewport()->width());
    return QPoint((left + right) / 2, row.center().y());
}

// If the row opens a dialog, this returns only after the dialog has closed, so the ModalAnswer
// must be set up beforehand. The position is measured once, before the first press, and all the
// events use it.
void TestResultTree::doubleClick(QTreeWidgetItem *item, int column)
{
    QVERIFY(item);
    const QPoint at = cellCentre(item, column);
    // A double-click arrives after the press of its first click.
    QTest::mousePress(tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, at);
}

// Compares exactly, without rounding. The values 60, 30, 300 are the neutral sketch, which is what
// tests expect when nothing is selected.
void TestResultTree::checkSketch(double face, double hatch, double caption)
{
    QCOMPARE(sketch()->faceAngle, face);
    QCOMPARE(sketch()->hatchAngle, hatch);
    QCOMPARE(sketch()->captionValue, caption);
}

void TestResultTree::rows_data()
{
    QTest::addColumn<bool>("analysisOn");
    QTest::addColumn<bool>("topple");
    QTest::addColumn<QList<StructuralPlane>>("planes");
    QTest::addColumn<QList<StructuralPlane>>("wedges");
    QTest::addColumn<QStringList>("expected");

    // These six lines open each expected list. The toppling criterion, the sixth row under the
    // heading, depends on the data row and is added there.
    const QStringList base { "基础信息",
                             "  项目名称 | 边坡A",
                             "  边坡产状 | 120°∠35°",
                             "  投影方式 | 上半球投影",
                             "  表示方法 | 大圆法",
                             "  滑动判据 | 倾夹角30°，摩擦圆27.5°" };
    // The values sit at rounding and fallback edges: 80.04 is listed as 80 and 0.05 as 0.1, type 9
    // is listed like a joint, and a plane with notes shows them in place of its type.
    const QList<StructuralPlane> planes {
        record(1, 120.5, 35, Joint), record(2, 10, 80.04, Bedding),
        record(3, 200, 45, Fault, QStringLiteral("F2"), UnstableInWindow),
        record(4, 300, 60, Fault, QString(), Toppling), record(5, 0, 0.05, 9, QString(), 12)
    };
    // A wedge id carries its two plane numbers: 205 is listed as 2×5 and 103 as 1×3. State 31
    // reads as unstable and 11 as stable, and 359.96 rounds to 360 without wrapping to 0.
    const QList<StructuralPlane> wedges { record(205, 100, 20.5, Joint, QString(), 31),
                                          record(103, 359.96, 0, Joint, QString(), 11) };

    // An empty list gives no heading either, so the planes heading is absent here, not just its
    // rows.
    QTest::newRow("no planes") << false << false << QList<StructuralPlane>()
                               << QList<StructuralPlane>()
                               << (base + QStringList { "  倾倒判据 | 不判断倾倒破坏" });
    // The wedges are in the data all the same; with the analysis off they must stay out of the
    // tree, and the planes carry no verdict.
    QTest::newRow("input mode: no verdicts, no wedges")
        << false << true << planes << wedges
        << (base
            + QStringList { "  倾倒判据 | 倾夹角20°，摩擦圆30°", "结构面", "  1：节理 | 120.5°∠35°",
                            "  2：层理 | 10°∠80°", "  3：F2 | 200°∠45°", "  4：断层 | 300°∠60°",
                            "  5：节理 | 0°∠0.1°" });
    // Wedge rows follow the order of the list, not of the ids, so 2×5 comes before 1×3. Planes
    // that were not evaluated are listed as stable.
    QTest::newRow("analysis: verdicts and wedges")
        << true << false << planes << wedges
        << (base
            + QStringList { "  倾倒判据 | 不判断倾倒破坏", "结构面", "  1：节理 | 120.5°∠35°(稳定)",
                            "  2：层理 | 10°∠80°(稳定)", "  3：F2 | 200°∠45°(不稳定)",
                            "  4：断层 | 300°∠60°(倾倒破坏)", "  5：节理 | 0°∠0.1°(稳定)", "楔形体",
                            "  2×5 | 100°∠20.5°(不稳定)", "  1×3 | 360°∠0°(稳定)" });
    QTest::newRow("analysis without wedges")
        << true << false << planes.mid(0, 1) << QList<StructuralPlane>()
        << (base
            + QStringList { "  倾倒判据 | 不判断倾倒破坏", "结构面",
                            "  1：节理 | 120.5°∠35°(稳定)" });
}

// Fills a bare QTreeWidget, so the texts are checked without the window, its settings or a
// document subwindow.
void TestResultTree::rows()
{
    QFETCH(bool, analysisOn);
    QFETCH(bool, topple);
    QFETCH(QList<StructuralPlane>, planes);
    QFETCH(QList<StructuralPlane>, wedges);
    QFETCH(QStringList, expected);

    DataCenter data;
    data.baseInfo.ProjectName = QStringLiteral("边坡A");
    data.slope.direction = 120.0;
    data.slope.angle = 35.0;
    // Only the friction angle is changed. The included angle keeps its default, which is why the
    // expected criterion reads 30° beside 27.5°.
    data.baseInfo.FrictionAnglePlanar = 27.5;
    data.baseInfo.Topple = topple;
    data.analysisOff = !analysisOn;
    data.planes = planes;
    data.wedges = wedges;
    QTreeWidget view;
    ResultTree::fill(&view, data);
    QCOMPARE(treeLines(&view), expected);
}

void TestResultTree::storedViewChoices_data()
{
    QTest::addColumn<QVariant>("included");
    QTest::addColumn<QVariant>("friction");
    QTest::addColumn<QVariant>("show");
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<int>("showMark");
    QTest::newRow("as the dialogs give them")
        << QVariant(45.5) << QVariant(35) << QVariant(3) << "倾夹角45.5°，摩擦圆35°" << 3;
    // Together with the next row this gives the accepted ends: 1 to 90 for the included angle and
    // 0 to 89.9 for the friction angle.
    QTest::newRow("at the ends of the dialogs' ranges")
        << QVariant(1) << QVariant(89.9) << QVariant(0) << "倾夹角1°，摩擦圆89.9°" << 0;
    QTest::newRow("other end") << QVariant(90) << QVariant(0) << QVariant(2)
                               << "倾夹角90°，摩擦圆0°" << 2;
    // A damaged store: each value outside its dialog's range gives its default.
    QTest::newRow("-1e308") << QVariant(-1e308) << QVariant(-1e308) << QVariant(-1)
                            << "倾夹角30°，摩擦圆27°" << 0;
    QTest::newRow("1e308") << QVariant(1e308) << QVariant(1e308) << QVariant(70000)
                           << "倾夹角30°，摩擦圆27°" << 0;
    // One step beyond each range: 0.9 is under 1, 90 is over 89.9, and 4 is over the highest label
    // mode, 3.
    QTest::newRow("just outside") << QVariant(0.9) << QVariant(90) << QVariant(4)
                                  << "倾夹角30°，摩擦圆27°" << 0;
    // Each value is judged on its own: -0.1 falls back to 27, while the label mode 1 stored beside
    // it is kept.
    QTest::newRow("negative friction")
        << QVariant(30) << QVariant(-0.1) << QVariant(1) << "倾夹角30°，摩擦圆27°" << 1;
    // The text "nan" converts to a real NaN, for which both "below the minimum" and "above the
    // maximum" are false. The text "x" converts to 0, which is inside the friction range, so the
    // expected 27 requires the failed conversion itself to be noticed.
    QTest::newRow("not numbers") << QVariant(QStringLiteral("nan")) << QVariant(QStringLiteral("x"))
                                 << QVariant(QStringLiteral("all")) << "倾夹角30°，摩擦圆27°" << 0;
}

// A new document takes the last window's view choices from the settings,
// as far as the dialogs could have made them.
void TestResultTree::storedViewChoices()
{
    QFETCH(QVariant, included);
    QFETCH(QVariant, friction);
    QFETCH(QVariant, show);
    QFETCH(QString, criterion);
    QFETCH(int, showMark);
    QSettings settings;
    settings.setValue(QStringLiteral("included1"), included);
    settings.setValue(QStringLiteral("friction1"), friction);
    settings.setValue(QStringLiteral("show"), show);
    settings.sync();

    // The store has to be written before this, because the document takes its choices when it is
    // created.
    MdiChild *child = newDocument();
    // Checked by itself so that an absent row is reported as a failure, not dereferenced in the
    // next statement.
    QVERIFY(row(1005));
    QCOMPARE(row(1005)->text(1), criterion);
    QCOMPARE(int(child->document().baseInfo.ShowMark), showMark);
}

void TestResultTree::codesAndLook()
{
    DataCenter data;
    // Both modes are switched away from the ones listed in rows_data, so the other text of each
    // row is covered here.
    data.baseInfo.UpperMode = false;
    data.baseInfo.BigCircle = false;
    // The slope angle is left at its default of 45, hence the expected 120.5°∠45° below.
    data.slope.direction = 120.5;
    data.analysisOff = false;
    data.planes = { record(1, 1, 2), record(2, 3, 4) };
    data.wedges = { record(102, 5, 6) };
    QTreeWidget view;
    // Hidden on purpose: the fill has to bring the header back, which a tree with a visible header
    // could not show.
    view.header()->hide();
    ResultTree::fill(&view, data);

    QCOMPARE(view.columnCount(), 2);
    QCOMPARE(view.headerItem()->text(0), QStringLiteral("项目"));
    QCOMPARE(view.headerItem()->text(1), QStringLiteral("信息"));
    QVERIFY(!view.header()->isHidden());
    QVERIFY(view.alternatingRowColors());
    QCOMPARE(view.styleSheet(),
             QStringLiteral("QHeaderView::section{background:rgba(36,161,254,50);}"
                            "QTreeWidget::item{height:26px;}QTreeWidget::item{color:black;}"
                            "QTreeWidget::item{border-bottom:1px solid rgb(216,216,216);}"
                            "QTreeView::item:selected{background-color:rgb(204,232,255)}"));

    QList<int> codes;
    QStringList values;
    for (QTreeWidgetItemIterator it(&view); *it; ++it) {
        QVERIFY((*it)->isExpanded() || (*it)->childCount() == 0);
        // The code belongs to column 1 of child rows alone. A code in column 0 or on a heading
        // would make clicks there act as if on a record.
        QVERIFY(!(*it)->data(0, ResultTree::CodeRole).isValid());
        if ((*it)->parent()) {
            // Reads the role by its number and not through ResultTree::CodeRole, so a change to
            // that constant would be noticed here.
            codes << (*it)->data(1, Qt::UserRole + 1).toInt();
            values << (*it)->text(1);
        } else {
            QVERIFY(!(*it)->data(1, ResultTree::CodeRole).isValid());
        }
    }
    // Plane codes count from 2000 and wedge codes from 3000 by position in the list, not by id:
    // the wedge with id 102 has code 3000.
    QCOMPARE(codes, (QList<int> { 1001, 1002, 1003, 1004, 1005, 1006, 2000, 2001, 3000 }));
    QCOMPARE(values.at(1), QStringLiteral("120.5°∠45°"));
    QCOMPARE(values.at(2), QStringLiteral("下半球投影"));
    QCOMPARE(values.at(3), QStringLiteral("极点法"));

    // A second fill replaces the rows.
    ResultTree::fill(&view, data);
    // Three headings remain: basic data, planes and wedges. A fill that appended would leave six.
    QCOMPARE(view.topLevelItemCount(), 3);
}

void TestResultTree::headerHiddenUntilFirstRebuild()
{
    // A second window is needed because the shared one may already have shown its header in an
    // earlier test, and the header stays visible after that.
    MainWindow fresh;
    auto *freshTree = fresh.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
    QVERIFY(freshTree->header()->isHidden());
    QCOMPARE(freshTree->topLevelItemCount(), 0);

    newDocument();
    QVERIFY(!tree()->header()->isHidden());
    // The new document has no planes, so the basic data is the one heading.
    QCOMPARE(tree()->topLevelItemCount(), 1);
    QCOMPARE(row(1001)->text(1), QStringLiteral("某工程调绘点1"));
}

void TestResultTree::clickSelectsRecord_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("highlightedPlane"); // -1 none
    QTest::addColumn<int>("highlightedWedge");
    QTest::addColumn<QList<double>>("sketchValues");

    const QList<double> neutral { 60, 30, 300 };
    // The click passes on |slope apparent dip|, the record's angle and its apparent dip: 35, 40
    // and 32.5 for the plane dipping with the slope.
    QTest::newRow("plane, column 1") << 2001 << 1 << 1 << -1 << QList<double> { 35, 40, 32.5 };
    // A negative slope apparent dip turns the hatch: -20 with angle 50 gives face 20 and hatch
    // -50.
    QTest::newRow("plane dipping away") << 2000 << 1 << 0 << -1 << QList<double> { 20, -50, 12 };
    QTest::newRow("wedge, column 1") << 3000 << 1 << -1 << 0 << QList<double> { 30, 25, 28 };
    // Column 0 carries no code, so a click there neither highlights the plane nor touches the
    // sketch.
    QTest::newRow("plane, column 0") << 2001 << 0 << -1 << -1 << neutral;
    QTest::newRow("base row") << 1002 << 1 << -1 << -1 << neutral;
}

void TestResultTree::clickSelectsRecord()
{
    QFETCH(int, code);
    QFETCH(int, column);
    QFETCH(int, highlightedPlane);
    QFETCH(int, highlightedWedge);
    QFETCH(QList<double>, sketchValues);

    MdiChild *child = newDocument();
    DataCenter &data = child->document();
    StructuralPlane away = record(1, 200, 50);
    away.slopeApparentDip = -20;
    away.apparentDip = 12;
    StructuralPlane toward = record(2, 30, 40);
    toward.slopeApparentDip = 35;
    toward.apparentDip = 32.5;
    StructuralPlane wedge = record(102, 25, 25);
    wedge.slopeApparentDip = 30;
    wedge.apparentDip = 28;
    data.planes = { away, toward };
    data.wedges = { wedge };
    // The flag is set directly, not through the analysis action, so the dips and the wedge written
    // above reach the tree exactly as given.
    data.analysisOff = false;
    m_window->rebuildResultTree(child);
    // The sketch is shared between tests. Starting from the neutral values means that rows which
    // select nothing must leave precisely these in place.
    sketch()->setSketch(60, 30, 300);

    click(row(code) ? row(code) : nullptr, column);

    for (int i = 0; i < data.planes.size(); ++i)
        QCOMPARE(data.planes.at(i).highlighted, i == highlightedPlane);
    QCOMPARE(data.wedges.at(0).highlighted, highlightedWedge == 0);
    checkSketch(sketchValues.at(0), sketchValues.at(1), sketchValues.at(2));
}

void TestResultTree::clickFindsEveryWedge_data()
{
    QTest::addColumn<int>("wedge");
    QTest::newRow("first") << 0;
    QTest::newRow("thousandth") << 999;
    QTest::newRow("past the thousandth") << 1000;
    // The list has 1501 wedges, so 1500 is the highest index.
    QTest::newRow("last") << 1500;
}

// More than 45 planes give more than 1000 wedges; every wedge row finds
// its own wedge.
void TestResultTree::clickFindsEveryWedge()
{
    QFETCH(int, wedge);

    MdiChild *child = newDocument();
    DataCenter &data = child->document();
    // 45 planes give 45 × 44 / 2 = 990 wedges and 46 give 1035, so rows past the thousandth do
    // occur. The caption value j % 50 makes neighbouring wedges differ in the sketch.
    for (int j = 0; j <= 1500; ++j) {
        StructuralPlane wedgeRecord = record(100 + j, j % 360, 40);
        wedgeRecord.slopeApparentDip = 30;
        wedgeRecord.apparentDip = j % 50;
        data.wedges.append(wedgeRecord);
    }
    data.analysisOff = false;
    m_window->rebuildResultTree(child);
    sketch()->setSketch(60, 30, 300);

    QTreeWidgetItem *item = row(ResultTree::WedgeRows + wedge);
    QVERIFY(item);
    click(item, 1);

    // The sketch alone could not prove the right wedge was found: indices 0, 1000 and 1500 all
    // give the caption value 0. The highlights of the whole list are therefore compared.
    for (int j = 0; j < data.wedges.size(); ++j)
        QCOMPARE(data.wedges.at(j).highlighted, j == wedge);
    checkSketch(30, 40, wedge % 50);
}

void TestResultTree::clickInputModeLeavesSketch()
{
    // A new document starts with the analysis off, which is the mode wanted here, so no switch is
    // needed.
    MdiChild *child = newDocument();
    StructuralPlane plane = record(1, 30, 40);
    plane.slopeApparentDip = 35;
    child->document().planes = { plane };
    m_window->rebuildResultTree(child);
    click(row(2000), 1);
    // The highlight is set in input mode as well; only the sketch waits for the analysis.
    QVERIFY(child->document().planes.at(0).highlighted);
    checkSketch(60, 30, 300);
}

void TestResultTree::viewerOnlyGivesEmptyTreeAndNeutralSketch()
{
    newDocument();
    // Moved away from the neutral values first, so that the reset checked below is a visible
    // change.
    sketch()->setSketch(35, 40, 32.5);
    QVERIFY(tree()->topLevelItemCount() > 0);

    // A plain widget in a subwindow is not a document. Making it active leaves no active document
    // although the first one is still open.
    QMdiSubWindow *viewer = mdiArea()->addSubWindow(new QWidget);
    viewer->show();
    mdiArea()->setActiveSubWindow(viewer);
    QCOMPARE(m_window->activeDocument(), nullptr);
    QCOMPARE(tree()->topLevelItemCount(), 0);
    checkSketch(60, 30, 300);
    // The header stays shown once it has been shown.
    QVERIFY(!tree()->header()->isHidden());

    // Clicks and double-clicks on a stale row do nothing without a document.
    auto *stale = new QTreeWidgetItem(tree(), { QStringLiteral("x"), QStringLiteral("y") });
    stale->setData(1, ResultTree::CodeRole, 1006);
    // No dialog is expected. The answer is there so that one opening by mistake is closed and does
    // not block, and answered() tells whether that happened.
    ModalAnswer answer(ModalAnswer::clickButton(QStringLiteral("Cancel")));
    doubleClick(stale, 1);
    // Gives a dialog opened from the event loop, after the click has returned, time to appear.
    QTest::qWait(50);
    QVERIFY(!answer.answered());
}

void TestResultTree::analysisSwitchRebuildsAndBlanks()
{
    MdiChild *child = newDocument();
    child->document().planes = { record(1, 30, 40), record(2, 200, 50) };
    m_window->rebuildResultTree(child);
    QCOMPARE(row(2000)->text(1), QStringLiteral("30°∠40°"));

    action("actAnalyse")->trigger();
    // Just the opening bracket is required, because the verdict inside it depends on whether the
    // analysis is built.
    QVERIFY(row(2000)->text(1).startsWith(QStringLiteral("30°∠40°(")));
    if (analysisBuilt())
        QCOMPARE(row(3000)->text(0), QStringLiteral("1×2"));
    // Filled by hand so that switching the analysis off has something to blank.
    sketch()->setSketch(35, 40, 32.5);

    action("actAnalyse")->trigger();
    QCOMPARE(row(2000)->text(1), QStringLiteral("30°∠40°"));
    checkSketch(60, 30, 300);
    // Without Qt::MatchRecursive, findItems() looks at top-level rows in column 0, which is where
    // the wedge heading would stand.
    QVERIFY(!tree()->findItems(QStringLiteral("楔形体"), Qt::MatchExactly).size());
}

void TestResultTree::doubleClickEdits_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("shown"); // the two fields as the dialog opened
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("treeText");

    // One entry in the list means that just the first field of the dialog is read and typed into.
    QTest::newRow("project name") << 1001 << QStringList { "某工程调绘点1" }
                                  << QStringList { "Slope-B" } << "Slope-B";
    QTest::newRow("slope") << 1002 << QStringList { "0", "45" } << QStringList { "120.5", "35" }
                           << "120.5°∠35°";
    // The second field is left empty, which the dialog takes as 0; 90 is the upper end of the
    // included angle.
    QTest::newRow("sliding criterion")
        << 1005 << QStringList { "30", "27" } << QStringList { "90", "" } << "倾夹角90°，摩擦圆0°";
    QTest::newRow("plane") << 2001 << QStringList { "123.45", "40" }
                           << QStringList { "200", "89.9" } << "200°∠89.9°";
}

void TestResultTree::doubleClickEdits()
{
    QFETCH(int, code);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, typed);
    QFETCH(QString, treeText);

    MdiChild *child = newDocument();
    DataCenter &data = child->document();
    data.planes = { record(1, 10, 20), record(2, 123.45, 40) };
    // Set by hand so the test can see which records an edit re-projects. A flag left alone stays
    // true; a recomputed one ends as geometryBuilt() says, which is false where the projection is
    // not built.
    data.slope.calculated = true;
    data.planes[1].calculated = true;
    m_window->rebuildResultTree(child);
    // Reset after the setup, so that the flag checked at the end can come only from the edit.
    child->setWindowModified(false);

    QStringList seen;
    // The callback runs while doubleClick() below is still blocked in the dialog. It collects the
    // field texts in seen, and the comparison waits until the dialog has closed.
    ModalAnswer answer([&](QWidget *dialog) {
        const auto guard = rejectWhenLeft(dialog);
        activate(dialog);
        const QList<QLineEdit *> edits {
            dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit1")),
            dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit2"))
        };
        for (int i = 0; i < typed.size(); ++i) {
            seen << edits.at(i)->text();
            edits.at(i)->setFocus();
            edits.at(i)->selectAll();
            // Deletes the selected text explicitly. Typing would replace it anyway, but for an
            // empty entry no key follows and the old value would remain.
            QTest::keyClick(edits.at(i), Qt::Key_Backspace);
            QTest::keyClicks(edits.at(i), typed.at(i));
            QTest::keyClick(edits.at(i), Qt::Key_Return);
        }
        // Enter has reached the OK button; Enter again accepts.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    doubleClick(row(code), 1);
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogTitle(), QStringLiteral("修改数据"));
    QCOMPARE(seen, shown);
    // The row is looked up afresh, because accepting the dialog may have replaced the item that
    // was double-clicked.
    QCOMPARE(row(code)->text(1), treeText);
    QVERIFY(child->isWindowModified());

    switch (code) {
    case 1001:
        QCOMPARE(data.baseInfo.ProjectName, QStringLiteral("Slope-B"));
        break;
    case 1002:
        QCOMPARE(data.slope.direction, 120.5);
        QCOMPARE(data.slope.angle, 35.0);
        // Only the slope is re-projected.
        QVERIFY(data.planes.at(1).calculated);
        // The true set before the edit must not survive by itself: without the projection the new
        // slope has to count as not calculated.
        QCOMPARE(data.slope.calculated, geometryBuilt());
        break;
    case 1005:
        QCOMPARE(data.baseInfo.IncludedAnglePlanar, 90.0);
        QCOMPARE(data.baseInfo.FrictionAnglePlanar, 0.0);
        break;
    // Covers code 2001, the second plane. The first plane's direction is compared too, to show
    // that the edit reached the right record.
    default:
        QCOMPARE(data.planes.at(1).direction, 200.0);
        QCOMPARE(data.planes.at(1).angle, 89.9);
        QCOMPARE(data.planes.at(1).calculated, geometryBuilt());
        QCOMPARE(data.planes.at(0).direction, 10.0);
        break;
    }
}

void TestResultTree::doubleClickToggles()
{
    MdiChild *child = newDocument();
    DataCenter &data = child->document();
    m_window->rebuildResultTree(child);
    child->setWindowModified(false);

    doubleClick(row(1006), 1);
    QVERIFY(data.baseInfo.Topple);
    QCOMPARE(row(1006)->text(1), QStringLiteral("倾夹角20°，摩擦圆30°"));
    // Switching the toppling criterion does not count as a change to the document, unlike the
    // hemisphere and the representation below.
    QVERIFY(!child->isWindowModified());
    doubleClick(row(1006), 1);
    QCOMPARE(row(1006)->text(1), QStringLiteral("不判断倾倒破坏"));
    QVERIFY(!child->isWindowModified());

    // The starting choice is read, not assumed, since a new document may take it from the
    // settings; the checks are relative to it.
    const bool upper = data.baseInfo.UpperMode;
    doubleClick(row(1003), 1);
    QCOMPARE(data.baseInfo.UpperMode, !upper);
    QCOMPARE(action("actUpper")->isChecked(), !upper);
    QCOMPARE(row(1003)->text(1),
             upper ? QStringLiteral("下半球投影") : QStringLiteral("上半球投影"));
    QVERIFY(child->isWindowModified());

    child->setWindowModified(false);
    const bool big = data.baseInfo.BigCircle;
    doubleClick(row(1004), 1);
    QCOMPARE(data.baseInfo.BigCircle, !big);
    // The action mirrors the opposite flag: if the document began with great circles, big is true,
    // BigCircle is now false and the pole action is checked.
    QCOMPARE(action("actPole")->isChecked(), big);
    QCOMPARE(row(1004)->text(1), big ? QStringLiteral("极点法") : QStringLiteral("大圆法"));
    QVERIFY(child->isWindowModified());

    // Column 0 holds no code.
    child->setWindowModified(false);
    doubleClick(row(1006), 0);
    QVERIFY(!data.baseInfo.Topple);
    QVERIFY(!child->isWindowModified());
}

void TestResultTree::doubleClickCancelChangesNothing()
{
    MdiChild *child = newDocument();
    DataCenter &data = child->document();
    data.planes = { record(1, 10, 20) };
    m_window->rebuildResultTree(child);
    child->setWindowModified(false);

    ModalAnswer answer([](QWidget *dialog) {
        auto *first = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit1"));
        // A value the document would accept, so an unchanged plane can be due only to the dialog
        // being rejected.
        first->setText(QStringLiteral("300"));
        static_cast<QDialog *>(dialog)->reject();
    });
    doubleClick(row(2000), 1);
    QVERIFY(answer.answered());
    QCOMPARE(data.planes.at(0).direction, 10.0);
    QCOMPARE(row(2000)->text(1), QStringLiteral("10°∠20°"));
    QVERIFY(!child->isWindowModified());
}

void TestResultTree::doubleClickDoesNothingInAnalysis()
{
    MdiChild *child = newDocument();
    DataCenter &data = child->document();
    data.planes = { record(1, 10, 20) };
    // The switch also rebuilds the rows, so the plane written above has its row 2000 without a
    // separate rebuild.
    action("actAnalyse")->trigger();
    child->setWindowModified(false);
    const bool upper = data.baseInfo.UpperMode;

    ModalAnswer answer(ModalAnswer::clickButton(QStringLiteral("Cancel")));
    // Covers the rows that open a dialog as well as those that toggle a value; none of them may
    // act while the analysis is on.
    for (int code : { 1001, 1002, 1003, 1004, 1005, 1006, 2000 })
        doubleClick(row(code), 1);
    QTest::qWait(50);
    QVERIFY(!answer.answered());
    QCOMPARE(data.baseInfo.UpperMode, upper);
    QVERIFY(!data.baseInfo.Topple);
    QVERIFY(!child->isWindowModified());
}

// A new user's path: open the data dialog, type a slope and five planes
// with the keyboard alone, accept, and find them listed.
void TestResultTree::dataCommandByKeyboard()
{
    MdiChild *child = newDocument();
    child->setWindowModified(false);
    // Keys go to whichever widget has the focus at that moment, so the sequence passes only if
    // Enter and Tab move through the fields in the expected order.
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    const auto type = [](const QString &text) {
        for (const QChar key : text)
            QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
    };

    ModalAnswer answer([&](QWidget *dialog) {
        const auto guard = rejectWhenLeft(dialog);
        activate(dialog);
        // Typed without selecting first: the dialog opens with the cursor after the default name,
        // so the text is appended, as the expected name ending in 1K12 shows.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("K12"));
        press(Qt::Key_Return);
        type(QStringLiteral("135")); // slope direction, its text selected by Enter
        press(Qt::Key_Return);
        type(QStringLiteral("55"));
        press(Qt::Key_Return);
        type(QStringLiteral("25"));
        press(Qt::Key_Return);
        type(QStringLiteral("30"));
        // Tab and not Enter, so that the focus goes to the check box; the space bar then ticks it
        // and so turns the toppling criterion on.
        press(Qt::Key_Tab); // to the check box
        press(Qt::Key_Space);
        press(Qt::Key_Tab); // into the table
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
        // A failure here leaves only the callback. The guard above then rejects the dialog and the
        // checks after the trigger report the rest.
        QVERIFY(table->hasFocus());
        // Home and Right lead to the second column of the first row, where the first direction
        // belongs.
        press(Qt::Key_Home);
        press(Qt::Key_Right);
        // Direction and angle in turn, five pairs. Enter moves from the direction to the angle and
        // from there to the direction in the next row.
        const char *values[] = { "120", "35", "200.5", "60", "10", "80", "300", "45", "90", "20" };
        for (const char *value : values) {
            type(QLatin1String(value));
            press(Qt::Key_Return);
            // Lets the table finish closing one cell editor and moving on before the next key asks
            // for the focus widget.
            QCoreApplication::processEvents();
        }
        // Tab back round to OK and press it.
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
        // The limit of 20 turns a broken tab order into the failed comparison below, not an
        // endless loop.
        for (int i = 0; i < 20 && QApplication::focusWidget() != ok; ++i)
            press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ok));
        press(Qt::Key_Space);
    });
    action("actData")->trigger();
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogTitle(), QStringLiteral("基础数据"));

    const DataCenter &data = child->document();
    QCOMPARE(data.baseInfo.ProjectName, QStringLiteral("某工程调绘点1K12"));
    QCOMPARE(data.slope.direction, 135.0);
    QCOMPARE(data.slope.angle, 55.0);
    QCOMPARE(data.baseInfo.IncludedAnglePlanar, 25.0);
    QCOMPARE(data.baseInfo.FrictionAnglePlanar, 30.0);
    QVERIFY(data.baseInfo.Topple);
    QCOMPARE(data.planes.size(), 5);
    QVERIFY(child->isWindowModified());
    // The first seven lines are the heading and its six rows, so mid(7) begins at the planes
    // heading.
    QCOMPARE(
        treeLines(tree()).mid(7),
        (QStringList { "结构面", "  1：节理 | 120°∠35°", "  2：节理 | 200.5°∠60°",
                       "  3：节理 | 10°∠80°", "  4：节理 | 300°∠45°", "  5：节理 | 90°∠20°" }));
    QCOMPARE(row(1002)->text(1), QStringLiteral("135°∠55°"));
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(data.planes.at(i).id, i + 1);
        QCOMPARE(data.planes.at(i).calculated, geometryBuilt());
    }
    QCOMPARE(data.slope.calculated, geometryBuilt());

    // Analyse, then pick a wedge: its section shows in the sketch.
    action("actAnalyse")->trigger();
    if (!analysisBuilt())
        return;
    QTreeWidgetItem *wedgeRow = row(3000);
    QVERIFY(wedgeRow);
    QCOMPARE(wedgeRow->text(0), QStringLiteral("1×2"));
    // Taken after the analysis has filled the list. The expected sketch is derived from this
    // record, since its angles are computed and not typed.
    const StructuralPlane &wedge = data.wedges.at(0);
    click(wedgeRow, 1);
    // The hatch follows the sign of the slope apparent dip: positive keeps the angle, while zero
    // or negative turns it over.
    checkSketch(qAbs(wedge.slopeApparentDip),
                wedge.slopeApparentDip > 0 ? wedge.angle : -wedge.angle, wedge.apparentDip);
}

void TestResultTree::dataCommandCancelled()
{
    MdiChild *child = newDocument();
    child->setWindowModified(false);
    ModalAnswer answer([](QWidget *dialog) {
        // The text is set without the keyboard, as only its being dropped on reject matters here.
        dialog->findChild<QLineEdit *>(QStringLiteral("editProjectName"))->setText("X");
        static_cast<QDialog *>(dialog)->reject();
    });
    action("actData")->trigger();
    QVERIFY(answer.answered());
    QCOMPARE(child->document().baseInfo.ProjectName, QStringLiteral("某工程调绘点1"));
    QVERIFY(!child->isWindowModified());
}

void TestResultTree::twelvePlanes_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("in memory") << false;
    QTest::newRow("twelve-planes.ovy") << true;
}

// A document may hold more planes, and values, than the dialogs accept.
// Everything is listed, and an untouched OK keeps every plane as it was
// while numbering the planes 1 to 12.
void TestResultTree::twelvePlanes()
{
    QFETCH(bool, fromFile);
    // The ids run from 5 to 16, so the renumbering shows. Direction 400, angle 89.95 and type 7
    // are beyond what the dialogs offer and have to come through unchanged.
    const QList<StructuralPlane> expected { record(5, 10, 20),
                                            record(6, 400, 89.95, Bedding, QStringLiteral("F2")),
                                            record(7, 123.45, 40.04, 7),
                                            record(8, 200, 45, Fault),
                                            record(9, 0, 0, Joint, QStringLiteral("层-1|a")),
                                            record(10, 359.9, 89.9),
                                            record(11, 45, 30, Bedding),
                                            record(12, 90, 60, Fault, QStringLiteral("断层")),
                                            record(13, 135, 15),
                                            record(14, 180, 75),
                                            record(15, 225, 50, Bedding),
                                            record(16, 315, 35, Fault) };

    MdiChild *child = nullptr;
    if (fromFile) {
        child = new MdiChild;
        // A build without file reading reports the failure in a message box.
        ModalAnswer failure(ModalAnswer::clickButton(QString()));
        if (!child->openDocument(QStringLiteral(STRELK_TEST_DATA_DIR "/twelve-planes.ovy"))) {
            // Nothing owns the document until it is added to the area, so it is deleted here
            // before QSKIP leaves the function.
            delete child;
            QSKIP("reading document files is not available in this build");
        }
        mdiArea()->addSubWindow(child)->show();
        // The list is in creation order by default, so the window just added is the last one.
        mdiArea()->setActiveSubWindow(mdiArea()->subWindowList().last());
        QCOMPARE(m_window->activeDocument(), child);
    } else {
        child = newDocument();
        child->document().planes = expected;
        m_window->rebuildResultTree(child);
    }
    DataCenter &data = child->document();
    QCOMPARE(data.planes.size(), 12);

    const QStringList lines = treeLines(tree());
    // The planes follow their heading directly and there are no wedges, so all the lines after it
    // are planes.
    const int first = lines.indexOf(QStringLiteral("结构面")) + 1;
    // Before the dialog the stored ids are shown. Rounding is for display: 89.95 is listed as 90,
    // 123.45 as 123.5 and 40.04 as 40, and the compared records below still hold the full values.
    QCOMPARE(
        lines.mid(first, 3),
        (QStringList { "  5：节理 | 10°∠20°", "  6：F2 | 400°∠90°", "  7：节理 | 123.5°∠40°" }));
    QCOMPARE(lines.size() - first, 12);

    ModalAnswer answer([](QWidget *dialog) {
        auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
        QCOMPARE(table->rowCount(), 12);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    action("actData")->trigger();
    QVERIFY(answer.answered());
    QCOMPARE(data.planes.size(), 12);
    for (int i = 0; i < 12; ++i) {
        const StructuralPlane &kept = data.planes.at(i);
        QCOMPARE(kept.id, i + 1);
        QCOMPARE(kept.direction, expected.at(i).direction);
        QCOMPARE(kept.angle, expected.at(i).angle);
        QCOMPARE(kept.type, expected.at(i).type);
        QCOMPARE(kept.notes, expected.at(i).notes);
    }
    // Code 2011 is the twelfth plane, index 11. Its name now starts with 12 where its id had been
    // 16.
    QCOMPARE(row(2011)->text(0), QStringLiteral("12：断层"));
    // Out-of-range values stay, unprojected.
    QVERIFY(!data.planes.at(1).calculated);
    QCOMPARE(data.planes.at(0).calculated, geometryBuilt());

    // Planes beyond the eighth are editable from the tree too.
    ModalAnswer edit([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit2"))->setText(QStringLiteral("36"));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    // Code 2010 is index 10, the plane with direction 225. Its direction field is left alone and
    // must stay as it was.
    doubleClick(row(2010), 1);
    QVERIFY(edit.answered());
    QCOMPARE(data.planes.at(10).angle, 36.0);
    QCOMPARE(row(2010)->text(1), QStringLiteral("225°∠36°"));

    // A value the validators would refuse survives an untouched OK.
    QStringList shown;
    ModalAnswer untouched([&shown](QWidget *dialog) {
        for (const char *name : { "lineEdit1", "lineEdit2" })
            shown << dialog->findChild<QLineEdit *>(QLatin1String(name))->text();
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    doubleClick(row(2001), 1);
    QVERIFY(untouched.answered());
    // The dialog shows 89.95 in full although the tree lists 90; filling its fields from the
    // rounded row would change the plane on an untouched OK.
    QCOMPARE(shown, (QStringList { "400", "89.95" }));
    QCOMPARE(data.planes.at(1).direction, 400.0);
    QCOMPARE(data.planes.at(1).angle, 89.95);
}

MdiChild *TestResultTree::newDocumentWithPlanes()
{
    // Writing to the document directly goes round the window's edit commands, so their work is
    // done by hand, in order: the values, the geometry computed from them, the change mark and
    // last the rows. With the analysis on, five planes give 5 × 4 / 2 = 10 wedges.
    MdiChild *child = newDocument();
    DataCenter &data = child->document();
    data.slope.direction = 0;
    data.slope.angle = 60;
    data.planes = { record(1, 10, 40), record(2, 170, 70, Bedding), record(3, 60, 30, Fault),
                    record(4, 0, 20), record(5, 350, 75, Bedding) };
    data.computeSlopeGeometry();
    data.computePlaneGeometry();
    data.markChanged();
    m_window->rebuildResultTree(child);
    return child;
}

// The check fails inside this helper only, so a test that must not go on after it has to ask
// currentTestFailed() itself.
void TestResultTree::switchTo(MdiChild *child)
{
    mdiArea()->setActiveSubWindow(windowOf(child));
    QCOMPARE(m_window->activeDocument(), child);
}

// Gives null when the document is not in a subwindow of the area, for instance once it has been
// closed.
QMdiSubWindow *TestResultTree::windowOf(const MdiChild *child) const
{
    for (QMdiSubWindow *window : mdiArea()->subWindowList()) {
        if (window->widget() == child)
            return window;
    }
    return nullptr;
}

// Shows another window; the rows shown until then wait, hidden, in a tree of
// their own instead of being taken out of the shown one.
void TestResultTree::leaveKeepingRows(QMdiSubWindow *to)
{
    // Fetched before the switch, because tree() gives another tree afterwards. The item can still
    // be asked where it lives: a null treeWidget() would mean that it had been taken out of its
    // tree.
    QTreeWidgetItem *first = tree()->topLevelItem(0);
    QVERIFY(first);
    mdiArea()->setActiveSubWindow(to);
    // Compares subwindows and not documents, since the target may be a viewer, for which there is
    // no active document.
    QCOMPARE(mdiArea()->activeSubWindow(), to);
    QVERIFY(first->treeWidget());
    QVERIFY(first->treeWidget() != tree());
    QVERIFY(!first->treeWidget()->isVisible());
}

// One edit of the active document as the user makes it.
void TestResultTree::edit(const QString &step)
{
    // Each of these steps is a toggle or moves on from the present state, so "analysis" given
    // twice ends with the analysis off again.
    if (step == QLatin1String("analysis")) {
        action("actAnalyse")->trigger();
    } else if (step == QLatin1String("lower hemisphere")) {
        action("actDown")->trigger();
    } else if (step == QLatin1String("poles")) {
        action("actPole")->trigger();
    } else if (step == QLatin1String("toppling")) {
        // Takes effect only with the analysis off, as double-clicks on rows do nothing otherwise.
        doubleClick(row(ResultTree::TopplingRow), 1);
    } else if (step == QLatin1String("label mode")) {
        action("actMark")->trigger();
    } else if (step == QLatin1String("click plane")) {
        click(row(ResultTree::PlaneRows + 1), 1);
    } else if (step == QLatin1String("click wedge")) {
        // Needs the analysis on: without wedge rows row() gives null and click() reports a
        // failure.
        click(row(ResultTree::WedgeRows), 1);
    } else if (step == QLatin1String("collapse planes")) {
        // The heading has no code of its own, so it is reached as the parent of the first plane
        // row.
        row(ResultTree::PlaneRows)->parent()->setExpanded(false);
    } else if (step == QLatin1String("widen names")) {
        tree()->header()->resizeSection(0, WidenedNames);
    } else if (step == QLatin1String("joint colour")) {
        // The style is shared by the whole program. A test using this step or the font size has to
        // put the style back when it ends.
        DrawingStyle::current().jointColor = Qt::darkCyan;
    } else if (step == QLatin1String("font size")) {
        DrawingStyle::current().fontSize = 31;
    } else if (step == QLatin1String("resize")) {
        // The size is reduced from the present one, so the test restores it afterwards. Handling
        // the events at once lets the layout reach the document window before a picture is
        // compared.
        m_window->resize(m_window->size() - QSize(150, 90));
        QApplication::processEvents();
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

void TestResultTree::keptTreeEqualsRebuild_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<bool>("onOther");
    QTest::addColumn<bool>("throughViewer");
    // Whether the same row items come back. Edits that alter row texts or add rows give false;
    // those that touch only the picture, the selection or the column width give true.
    QTest::addColumn<bool>("kept");

    const QStringList none;
    const QStringList analysed { "analysis" };
    QTest::newRow("no edit") << none << none << false << false << true;
    QTest::newRow("selection, collapse and column width")
        << none << QStringList { "click plane", "collapse planes", "widen names" } << false << false
        << true;
    QTest::newRow("hemisphere") << none << QStringList { "lower hemisphere" } << false << false
                                << false;
    QTest::newRow("representation") << none << QStringList { "poles" } << false << false << false;
    QTest::newRow("toppling") << none << QStringList { "toppling" } << false << false << false;
    QTest::newRow("analysis on") << none << analysed << false << false << false;
    // The analysis is switched on before the rows are marked, so the second switch, the edit under
    // test, turns it off.
    QTest::newRow("analysis off") << analysed << analysed << false << false << false;
    QTest::newRow("label mode") << analysed << QStringList { "label mode" } << false << false
                                << true;
    QTest::newRow("highlights") << analysed << QStringList { "click plane", "click wedge" } << false
                                << false << true;
    // The edit is made while the other document is active, so the hidden rows of the first remain
    // valid.
    QTest::newRow("edit of the other document") << none << analysed << true << false << true;
    QTest::newRow("no edit, through a viewer") << none << none << false << true << true;
    QTest::newRow("column width, through a viewer")
        << none << QStringList { "widen names" } << false << true << true;
    QTest::newRow("analysis, through a viewer") << none << analysed << false << true << false;
}

// Switching away from a document and back shows the rows a rebuild would
// show, and the very same rows when the document was not edited meanwhile.
void TestResultTree::keptTreeEqualsRebuild()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, edits);
    QFETCH(bool, onOther);
    QFETCH(bool, throughViewer);
    QFETCH(bool, kept);
    if (!geometryBuilt() || !analysisBuilt())
        QSKIP("needs the projection and the analysis");

    MdiChild *document = newDocumentWithPlanes();
    MdiChild *other = newDocumentWithPlanes();
    // By default the test leaves for the other document's window; a viewer replaces it as the
    // target when the data row asks for one.
    QMdiSubWindow *away = windowOf(other);
    if (throughViewer) {
        away = mdiArea()->addSubWindow(new QWidget);
        away->show();
    }
    switchTo(document);
    for (const QString &step : before)
        edit(step);
    // Set after the preparing steps, since those may rebuild the rows and lose it.
    tree()->topLevelItem(0)->setData(0, KeptMarkRole, true);

    // The order decides which document the edits reach: leaving first sends them to the other one,
    // editing first to the one under test.
    if (onOther) {
        leaveKeepingRows(away);
        for (const QString &step : edits)
            edit(step);
    } else {
        for (const QString &step : edits)
            edit(step);
        leaveKeepingRows(away);
    }
    // A failure inside edit() or leaveKeepingRows() returns only from that helper, so the test has
    // to stop here itself.
    if (QTest::currentTestFailed())
        return;
    switchTo(document);

    QTreeWidget fresh;
    ResultTree::fill(&fresh, document->document());
    // A fresh fill has all its groups expanded, so a group collapsed before the switch must be
    // open again even where the row items were kept.
    QCOMPARE(treeState(tree()), treeState(&fresh));
    QCOMPARE(tree()->topLevelItem(0)->data(0, KeptMarkRole).isValid(), kept);
    const bool widened = edits.contains(QStringLiteral("widen names"));
    if (widened)
        QCOMPARE(tree()->header()->sectionSize(0), WidenedNames);

    // Both documents' rows stay right after further switches, and a column
    // width set in one document's rows holds in the other's.
    switchTo(other);
    ResultTree::fill(&fresh, other->document());
    QCOMPARE(treeState(tree()), treeState(&fresh));
    if (widened)
        QCOMPARE(tree()->header()->sectionSize(0), WidenedNames);
}

void TestResultTree::closingFreesItsTree_data()
{
    QTest::addColumn<bool>("closeShown");
    QTest::addColumn<bool>("closeHidden");

    QTest::newRow("the shown document") << true << false;
    QTest::newRow("a document not shown") << false << true;
    QTest::newRow("both") << true << true;
}

// Each document's rows live in a tree of its own, which goes when the
// document closes; the tree left in sight shows the active document's rows,
// or none.
void TestResultTree::closingFreesItsTree()
{
    QFETCH(bool, closeShown);
    QFETCH(bool, closeHidden);

    MdiChild *hidden = newDocumentWithPlanes();
    // A QPointer turns null when its object is deleted, which is how the test sees that the tree
    // is gone; a plain pointer would dangle.
    QPointer<QTreeWidget> hiddenTree = tree();
    MdiChild *shown = newDocumentWithPlanes();
    QPointer<QTreeWidget> shownTree = tree();
    // One tree for each of the two documents, and one more that is left for when no document is
    // open.
    QCOMPARE(m_window->findChildren<QTreeWidget *>().size(), 3);

    QList<QPointer<QTreeWidget>> closedTrees;
    const auto close = [&](MdiChild *child, const QPointer<QTreeWidget> &childTree) {
        closedTrees << childTree;
        child->setWindowModified(false);
        windowOf(child)->close();
    };
    if (closeShown)
        close(shown, shownTree);
    if (closeHidden)
        close(hidden, hiddenTree);
    // The document expected to be active: the hidden one if only the shown is closed, none if both
    // are, and otherwise the shown one.
    MdiChild *left = closeShown ? (closeHidden ? nullptr : hidden) : shown;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QTreeWidget> &closedTree : qAsConst(closedTrees))
        QTRY_VERIFY(closedTree.isNull());
    // One document left means its tree and the spare one; with none left just the spare tree
    // remains.
    QCOMPARE(m_window->findChildren<QTreeWidget *>().size(), left ? 2 : 1);

    QCOMPARE(m_window->activeDocument(), left);
    QVERIFY(tree()->isVisible());
    if (left) {
        QTreeWidget fresh;
        ResultTree::fill(&fresh, left->document());
        QCOMPARE(treeState(tree()), treeState(&fresh));
    } else {
        // With no document the tree is empty, yet its header stays visible with its titles.
        QCOMPARE(tree()->topLevelItemCount(), 0);
        QVERIFY(!tree()->header()->isHidden());
        QCOMPARE(tree()->headerItem()->text(1), QStringLiteral("信息"));
    }
}

void TestResultTree::shownPictureFollowsEdits_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("edits");

    const QStringList none;
    const QStringList analysed { "analysis" };
    QTest::newRow("no edit") << none << none;
    QTest::newRow("hemisphere") << none << QStringList { "lower hemisphere" };
    QTest::newRow("representation") << none << QStringList { "poles" };
    QTest::newRow("analysis on and off") << none << QStringList { "analysis", "analysis" };
    // The label mode is stepped three times, and the picture is compared after each step.
    QTest::newRow("label modes") << analysed
                                 << QStringList { "label mode", "label mode", "label mode" };
    QTest::newRow("joint colour") << none << QStringList { "joint colour" };
    QTest::newRow("font size") << analysed << QStringList { "label mode", "font size" };
    QTest::newRow("size") << none << QStringList { "resize" };
    QTest::newRow("highlights") << analysed << QStringList { "click plane", "click wedge" };
}

// After every edit, and after one more paint that spends the one-shot
// highlights, the window shows what a fresh drawing of the same document
// at its size shows.
void TestResultTree::shownPictureFollowsEdits()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, edits);
    if (!geometryBuilt() || !analysisBuilt())
        QSKIP("needs the projection and the analysis");
    const QSize windowSize = m_window->size();
    // Runs on any way out, including a QFAIL, so that later tests get the default style and the
    // former window size.
    auto restore = qScopeGuard([this, windowSize] {
        DrawingStyle::current() = DrawingStyle();
        m_window->resize(windowSize);
    });

    MdiChild *child = newDocumentWithPlanes();
    for (const QString &step : before)
        edit(step);
    // Has no parent and is not shown; it serves just to draw a copy of the data without anything
    // kept from earlier paints of the window.
    MdiChild reference;
    const auto checkShownPicture = [&](const char *when) {
        // The copy has to be taken before grab(), because painting the window spends the one-shot
        // highlights and the reference would then be drawn without them.
        copyDocument(child->document(), reference.document());
        QImage expected(child->size(), QImage::Format_RGB32);
        reference.renderWindowPicture(expected);
        // Converted to the format of the reference image, so the comparison comes down to the
        // pixels.
        const QImage shown = child->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (shown != expected)
            QFAIL(when);
    };
    checkShownPicture("before the edits");
    for (const QString &step : edits) {
        edit(step);
        // The first comparison sees the picture with its highlights. The grab it makes is the
        // paint that spends them, so the second compares the picture without them.
        checkShownPicture(qPrintable(QStringLiteral("after ") + step));
        checkShownPicture(qPrintable(QStringLiteral("painted again after ") + step));
    }
}

void TestResultTree::rowsJoinBetweenReports_data()
{
    QTest::addColumn<int>("planes");
    QTest::addColumn<bool>("analysed");
    // Rows as many as one batch and then some; and far more, as with the
    // largest documents.
    QTest::newRow("100 planes, 4950 wedges") << 100 << true;
    QTest::newRow("300 planes, 44850 wedges") << 300 << true;
    // With the analysis off the wedges are left out, so this row covers a long list of planes
    // alone.
    QTest::newRow("1000 planes, analysis off") << 1000 << false;
}

// The window answers only when the build reports its progress: no step
// between two reports may add the rows of a large document all at once.
void TestResultTree::rowsJoinBetweenReports()
{
    QFETCH(int, planes);
    QFETCH(bool, analysed);

    DataCenter data;
    loadGeneratedPlanes(data, planes, analysed);
    data.analysisOff = !analysed;
    QTreeWidget tree;
    // Headings and their children are the only two levels, so this is the full number of rows
    // joined to the tree so far.
    const auto rowsInTree = [&tree] {
        int rows = tree.topLevelItemCount();
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            rows += tree.topLevelItem(i)->childCount();
        return rows;
    };
    QList<int> seen;
    // Installed after the planes are loaded, so seen holds just the reports made during the fill.
    // The reported numbers are ignored; what counts is how many rows the tree has at that moment.
    data.setProgressCallback([&](qint64, qint64) { seen << rowsInTree(); });
    ResultTree::fill(&tree, data);

    const int allRows = rowsInTree();
    // For 100 analysed planes this is 3 headings + 6 basic rows + 100 + 4950 = 5059; for 1000
    // planes without analysis it is 2 + 6 + 1000 = 1008.
    QCOMPARE(allRows, (analysed ? 3 : 2) + 6 + planes + (analysed ? data.wedges.size() : 0));
    QVERIFY(!seen.isEmpty());
    // The closing report has to come after the last rows have joined, or the final batch would
    // escape the check below.
    QCOMPARE(seen.last(), allRows);
    // The builder adds rows in batches of a few thousand.
    const int mostAtOnce = 5000;
    // Starting from 0 puts the rows present at the first report under the same limit. With 5059
    // rows and a limit of 5000, even the smallest analysed case needs rows to join in at least two
    // steps.
    int previous = 0;
    for (int rows : qAsConst(seen)) {
        QVERIFY2(rows - previous <= mostAtOnce,
                 qPrintable(QStringLiteral("%1 rows joined at once").arg(rows - previous)));
        previous = rows;
    }
}

// Creates the QApplication and runs the slots. The moc output is included below because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestResultTree)
#include "tst_resulttree.moc"
