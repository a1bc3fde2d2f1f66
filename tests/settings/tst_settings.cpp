/*
 * Tests what the application keeps in QSettings between runs: window placement, drawing style, the
 * recent file list and the last folder. Each case or data row starts from an empty store and a
 * default DrawingStyle, often plants values in the store, and only then builds a window, because
 * the window reads them while it is being set up. Some cases call the settings functions directly
 * on a bare QMainWindow, others drive a whole MainWindow through its actions and widgets.
 * DrawingStyle::current() is shared by the whole process and outlives a window, so a test of a
 * restart has to reset it by hand.
 */
#include "app/mainwindow.h"
#include "app/recentfiles.h"
#include "app/windowsettings.h"
#include "common/modalanswer.h"
#include "core/drawingstyle.h"
#include "dialogs/datadialog.h"
#include "view/mdichild.h"
#include "viewers/colorcombo.h"

#include <QAbstractItemView>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <memory>

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false passes the event on, so the watched widget still paints as usual.
        return false;
    }
};

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartDefaults_data();
    void firstStartDefaults();
    void firstStartCentresMainWindow();
    void fontSizeRange_data();
    void fontSizeRange();
    void damagedColourFallsBack_data();
    void damagedColourFallsBack();
    void restartRestoresChoices();
    void rememberedGeometryIsBounded_data();
    void rememberedGeometryIsBounded();
    void refusedExitWritesNoSettings();

    void fileMenuOrder();
    void recentListKeepsLastEight();
    void reopeningMovesToFront();
    void unchangedListIsNotWritten();
    void damagedListSizeIsBounded_data();
    void damagedListSizeIsBounded();
    void caseDifferentPathsStaySeparate();
    void missingRecentFileLeavesList();
    void lastPath_data();
    void lastPath();
    void saveCommandsRememberFile();
    void cancelledSaveAsChangesNothing();

    void viewChoicesCarryToNextWindow();
    void styleEditsReachActiveDocument();
    void initialValuesChangeNothing();
    void statusWidgetsFollowActiveWindow();

private:
    // Values meant to be read at start must be in the store before this call. A failed QVERIFY
    // inside it returns from the helper only, not from the calling test.
    void newWindow();
    QMdiArea *mdiArea() const { return m_window->findChild<QMdiArea *>(QStringLiteral("mdiArea")); }
    QAction *action(const char *name) const
    {
        return m_window->findChild<QAction *>(QLatin1String(name));
    }
    template<class T> T *widget(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }
    MdiChild *newDocument();
    void pickColour(const char *comboName, int code);
    QList<QAction *> recentActions() const;
    QStringList recentFiles() const;
    void storeRecentFiles(const QStringList &paths);

    // Null until a case calls newWindow(), so the helpers that search the window may be used only
    // after that.
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSettings::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // A QSettings made without arguments finds its store by these two names, so they must be set
    // before init() clears that store for the first time.
    QCoreApplication::setOrganizationName(QStringLiteral("TelvoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("StrelkTest"));
}

void TestSettings::init()
{
    QSettings().clear();
    // current() hands out a reference to the shared style; assigning to it wipes what an earlier
    // case loaded or edited.
    DrawingStyle::current() = DrawingStyle();
    m_dir = std::make_unique<QTemporaryDir>();
}

// Closes every document without saving and drops the window unclosed, so
// that no case leaves settings behind for the next one.
void TestSettings::cleanup()
{
    if (m_window) {
        for (QMdiSubWindow *window : mdiArea()->subWindowList()) {
            // A modified document would ask whether to save it, and no ModalAnswer is waiting here
            // to reply.
            if (auto *child = qobject_cast<MdiChild *>(window->widget()))
                child->setWindowModified(false);
            window->close();
        }
        m_window.reset();
    }
    // Objects handed to deleteLater() normally go when the event loop runs. Sending the deferred
    // deletes now destroys them before the next case starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QSettings().clear();
}

void TestSettings::newWindow()
{
    // No start page: the web engine cannot start offscreen.
    QSettings().setValue(QStringLiteral("startpage"), QString());
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

MdiChild *TestSettings::newDocument()
{
    action("actNew")->trigger();
    return m_window->activeDocument();
}

// Goes through the real popup: the colour buttons are found by object name, which is the colour
// number in decimal, so Qt::red is looked up as "7". The code must be one that the picker offers.
void TestSettings::pickColour(const char *comboName, int code)
{
    auto *combo = widget<ColorCombo>(comboName);
    combo->showPopup();
    QTest::mouseClick(combo->view()->findChild<QPushButton *>(QString::number(code)),
                      Qt::LeftButton);
}

QList<QAction *> TestSettings::recentActions() const
{
    QMenu *menu = widget<QMenu>("menu");
    // Stands in for opening the menu, so that the entries show what the store holds now and not
    // what it held when the window was built.
    emit menu->aboutToShow();
    const QList<QAction *> entries = menu->actions();
    // Save As is at index 3, and adding 2 steps over it and the separator behind it. The slice
    // therefore starts at index 5, the first recent entry.
    return entries.mid(entries.indexOf(action("actSaveAs")) + 2, RecentFileMenu::MaxEntries);
}

QStringList TestSettings::recentFiles() const
{
    QSettings settings;
    return readRecentFiles(settings);
}

// Writes the list directly, past rememberRecentFile(), so it can hold more entries than the
// application would keep. QSettings numbers array entries from 1 in its keys: index 0 is stored as
// recentFileList/1/file and the length as recentFileList/size.
void TestSettings::storeRecentFiles(const QStringList &paths)
{
    QSettings settings;
    settings.beginWriteArray(QStringLiteral("recentFileList"), paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("file"), paths.at(i));
    }
    settings.endArray();
}

// A bare main window with a left dock, as loadSettings expects.
static QDockWidget *addDock(QMainWindow &window)
{
    window.setCentralWidget(new QWidget);
    auto *dock = new QDockWidget;
    // QMainWindow saves and restores the state of a dock by its object name.
    dock->setObjectName(QStringLiteral("dockWidgetResult"));
    dock->setWidget(new QWidget);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    return dock;
}

// On a first start the window is centred with the size it really gets and
// the dock takes half of that width.
static void verifyFirstPlacement(const QMainWindow &window, const QDockWidget &dock)
{
    const QRect available = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    // Checks one axis at a time, so a frame may be too wide for the area and still have to be
    // centred vertically.
    const auto centred = [](int start, int length, int areaStart, int areaLength) {
        // Too large a frame starts at the area's corner instead.
        if (length > areaLength)
            return start == areaStart;
        const int before = start - areaStart;
        const int after = areaStart + areaLength - (start + length);
        // An odd remainder cannot be split evenly. A frame 267 wide at x = 266 in an area of 800
        // leaves 266 before it and 267 after it, which still counts as centred.
        return qAbs(before - after) <= 1;
    };
    const auto text = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY2(centred(frame.x(), frame.width(), available.x(), available.width())
                 && centred(frame.y(), frame.height(), available.y(), available.height()),
             qPrintable(QStringLiteral("frame %1 in %2").arg(text(frame), text(available))));
    // The separator beside the dock may take a pixel or two from its half.
    QVERIFY2(qAbs(dock.width() - window.width() / 2) <= 3,
             qPrintable(QStringLiteral("dock %1 of %2").arg(dock.width()).arg(window.width())));
}

void TestSettings::firstStartDefaults_data()
{
    QTest::addColumn<QSize>("formMinimum");
    // On an 800 x 600 screen the window would get 266 x 300. A form 700 wide breaks the third, one
    // 450 high breaks the half, and 1000 x 700 does not fit at all, which leads to the corner rule
    // in verifyFirstPlacement().
    QTest::newRow("form within a third of the screen") << QSize(0, 0);
    QTest::newRow("form wider than a third") << QSize(700, 0);
    QTest::newRow("form taller than half") << QSize(0, 450);
    QTest::newRow("form larger than the screen") << QSize(1000, 700);
}

void TestSettings::firstStartDefaults()
{
    QFETCH(QSize, formMinimum);
    QMainWindow window;
    QDockWidget *dock = addDock(window);
    // The order matters: the settings are applied while the window is still small, and the status
    // bar that follows enlarges it. Centring computed from the early size alone would come out
    // wrong.
    loadSettings(&window, dock);
    // As in the main window, the form's own status bar is filled after the
    // settings and may widen the window.
    auto *statusBar = new QStatusBar;
    window.setStatusBar(statusBar);
    auto *statusWidget = new QWidget;
    statusWidget->setMinimumSize(formMinimum);
    statusBar->addPermanentWidget(statusWidget);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Integer thirds and halves, or the form's minimum where it is larger.
    const QRect available = window.screen()->availableGeometry();
    const QSize size(available.width() / 3, available.height() / 2);
    // expandedTo() takes the larger value for each dimension on its own, so a wide form raises the
    // width and leaves the height at half the screen.
    QCOMPARE(window.size(), size.expandedTo(window.minimumSize()));
    verifyFirstPlacement(window, *dock);
    // The checks in verifyFirstPlacement() leave only that function when they fail, so the failure
    // is looked up here to stop this test too.
    if (QTest::currentTestFailed())
        return;

    const DrawingStyle &style = DrawingStyle::current();
    QCOMPARE(style.fontSize, 20);
    QCOMPARE(style.jointColor, int(Qt::blue));
    QCOMPARE(style.beddingColor, int(Qt::magenta));
    QCOMPARE(style.faultColor, int(Qt::red));
}

// The status-bar widgets make the main window wider than a third of the
// screen it starts on.
void TestSettings::firstStartCentresMainWindow()
{
    newWindow();
    // Makes sure the case still tests something: if the window fitted into a third of the screen,
    // centring it would be no different from the plain default.
    QVERIFY(m_window->width() > m_window->screen()->availableGeometry().width() / 3);
    verifyFirstPlacement(*m_window, *widget<QDockWidget>("dockWidgetResult"));
}

void TestSettings::fontSizeRange_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("fontSize");
    // The accepted range is 4 to 51 with both ends included. The rows sit on either side of each
    // end, and a rejected value becomes the default 20 and not the nearest limit.
    QTest::newRow("3") << QVariant(3) << 20;
    QTest::newRow("4") << QVariant(4) << 4;
    QTest::newRow("51") << QVariant(51) << 51;
    QTest::newRow("52") << QVariant(52) << 20;
    QTest::newRow("text") << QVariant(QStringLiteral("big")) << 20;
}

void TestSettings::fontSizeRange()
{
    QFETCH(QVariant, stored);
    QFETCH(int, fontSize);
    QSettings().setValue(QStringLiteral("fontsize"), stored);
    QMainWindow window;
    loadSettings(&window, addDock(window));
    QCOMPARE(DrawingStyle::current().fontSize, fontSize);
}

void TestSettings::damagedColourFallsBack_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("joint");
    QTest::addColumn<int>("bedding");
    QTest::addColumn<int>("fault");
    // 9, 11 and 7 are Qt::blue, Qt::magenta and Qt::red, the defaults for joint, bedding and
    // fault. The last Qt global colour is 19, so 20 is the first number to be refused. One stored
    // value goes to all three keys, which shows that each falls back to its own default.
    QTest::newRow("far beyond the table") << QVariant(1000000) << 9 << 11 << 7;
    QTest::newRow("just beyond the table") << QVariant(20) << 9 << 11 << 7;
    QTest::newRow("negative") << QVariant(-1) << 9 << 11 << 7;
    QTest::newRow("text") << QVariant(QStringLiteral("blue")) << 9 << 11 << 7;
    // Global colours the picker does not offer are kept.
    QTest::newRow("dark red") << QVariant(13) << 13 << 13 << 13;
    QTest::newRow("transparent") << QVariant(19) << 19 << 19 << 19;
    QTest::newRow("color0") << QVariant(0) << 0 << 0 << 0;
}

void TestSettings::damagedColourFallsBack()
{
    QFETCH(QVariant, stored);
    QFETCH(int, joint);
    QFETCH(int, bedding);
    QFETCH(int, fault);
    QSettings settings;
    for (const char *key : { "jointcolor", "beddingcolor", "faultcolor" })
        settings.setValue(QLatin1String(key), stored);
    settings.sync();

    newWindow();
    const DrawingStyle &style = DrawingStyle::current();
    QCOMPARE(style.jointColor, joint);
    QCOMPARE(style.beddingColor, bedding);
    QCOMPARE(style.faultColor, fault);
    QCOMPARE(widget<ColorCombo>("comboJoint")->color(), joint);
    // The first paint of a document draws with these numbers.
    MdiChild *child = newDocument();
    // grab() renders the document into a pixmap straight away, so the painting code has run with
    // these colours before the test ends.
    QVERIFY(!child->grab().isNull());
}

// Change the style, place the window, save a document; a new main window
// then starts with all of it.
void TestSettings::restartRestoresChoices()
{
    newWindow();
    widget<QSpinBox>("spinFontSize")->setValue(30);
    // Within the offscreen screen (800 x 600): a larger one is bounded to it.
    m_window->setGeometry(40, 50, 700, 500);
    const QString path = m_dir->filePath(QStringLiteral("kept.ovy"));
    {
        newDocument();
        pickColour("comboJoint", int(Qt::red));
        // Must exist before the action is triggered, because the trigger returns only after the
        // modal dialog has closed. The answered() check then shows that the dialog really
        // appeared.
        ModalAnswer answer(ModalAnswer::chooseFile(path));
        action("actSaveAs")->trigger();
        QVERIFY(answer.answered());
    }
    // Read back from the window and not taken from the numbers above, so the comparison holds for
    // the geometry the window really had when it closed.
    const QRect geometry = m_window->geometry();
    // Closing is what writes the settings. The document was saved just before, so no question gets
    // in the way.
    QVERIFY(m_window->close());
    m_window.reset();

    // Without this reset the red joint colour and the size 30 would still be in memory, and the
    // checks below would pass even if nothing had been stored.
    DrawingStyle::current() = DrawingStyle();
    newWindow();
    QCOMPARE(m_window->geometry(), geometry);
    QCOMPARE(DrawingStyle::current().fontSize, 30);
    QCOMPARE(DrawingStyle::current().jointColor, int(Qt::red));
    QCOMPARE(widget<QSpinBox>("spinFontSize")->value(), 30);
    QCOMPARE(widget<ColorCombo>("comboJoint")->color(), int(Qt::red));
    QCOMPARE(widget<ColorCombo>("comboBedding")->color(), int(Qt::magenta));
    QAction *first = recentActions().first();
    QVERIFY(first->isVisible());
    QCOMPARE(first->text(), QStringLiteral("&1 kept.ovy"));
    // The list holds canonical paths, while the temporary folder may be reached through a symbolic
    // link, so the plain path might not match.
    QCOMPARE(first->data().toString(), QFileInfo(path).canonicalFilePath());
}

void TestSettings::rememberedGeometryIsBounded_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QSize>("stored");
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    for (const QString &key : { QStringLiteral("geometry"), QStringLiteral("datadialog") }) {
        // Gives back the new row by reference so that the callers can go on adding columns to it.
        // The key is part of the name, as in "geometry, a wall", because row names would otherwise
        // repeat for the second key.
        const auto row = [&key](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(key + QStringLiteral(", ") + QLatin1String(what)));
        };
        row("as a user leaves it") << key << QSize(700, 500);
        row("the whole screen") << key << available;
        row("a wall") << key << QSize(100000, 100000);
        // One pixel too wide is the smallest excess; the height of 500 fits and must not be
        // changed along with the width.
        row("too wide") << key << QSize(available.width() + 1, 500);
    }
}

// A hand-edited store may hold any size; no window is made larger than the
// screen it opens on, and every size a user can leave comes back as it was.
void TestSettings::rememberedGeometryIsBounded()
{
    QFETCH(QString, key);
    QFETCH(QSize, stored);
    QMainWindow window;
    QDockWidget *dock = addDock(window);
    const QSize available = window.screen()->availableGeometry().size();
    QSize shown;
    // The two keys hold different formats: the main window stores the byte array of
    // saveGeometry(), the data dialog a plain QRect. Each is written as its reader expects it.
    if (key == QLatin1String("geometry")) {
        QMainWindow saved;
        saved.setGeometry(QRect(QPoint(20, 40), stored));
        QSettings().setValue(key, saved.saveGeometry());
        loadSettings(&window, dock);
        shown = window.size();
    } else {
        QSettings().setValue(key, QRect(QPoint(), stored));
        // The dialog is never shown, so the size compared below is the one its constructor set
        // from the store.
        const DataDialog dialog(&window);
        shown = dialog.size();
    }
    // boundedTo() takes the smaller value for each dimension. On an 800 x 600 screen, 100000 x
    // 100000 becomes 800 x 600 and 801 x 500 becomes 800 x 500, while 700 x 500 stays.
    QCOMPARE(shown, stored.boundedTo(available));
}

void TestSettings::refusedExitWritesNoSettings()
{
    newWindow();
    newDocument();
    {
        ModalAnswer answer(ModalAnswer::clickButton(QStringLiteral("取消")));
        // The cancelled question makes close() return false and leaves the window open, so the
        // same window can be closed again further down.
        QVERIFY(!m_window->close());
        QVERIFY(answer.answered());
    }
    const QStringList keys
        = { "windowState", "geometry", "fontsize", "jointcolor", "beddingcolor", "faultcolor" };
    for (const QString &key : keys)
        QVERIFY2(!QSettings().contains(key), qPrintable(key));

    {
        ModalAnswer answer(ModalAnswer::clickButton(QStringLiteral("不保存")));
        QVERIFY(m_window->close());
    }
    // The second pass shows that these are the keys a completed exit writes. Without it a misspelt
    // key would satisfy the first loop for ever.
    for (const QString &key : keys)
        QVERIFY2(QSettings().contains(key), qPrintable(key));
}

void TestSettings::fileMenuOrder()
{
    newWindow();
    const QList<QAction *> entries = widget<QMenu>("menu")->actions();
    // Four file commands, a separator, eight places for recent files, another separator and Exit
    // make 15. The eight places exist from the start, hidden and without text, so the positions do
    // not depend on how many files are listed.
    QCOMPARE(entries.size(), 15);
    QCOMPARE(entries.mid(0, 4),
             (QList<QAction *> { action("actNew"), action("actOpen"), action("actSave"),
                                 action("actSaveAs") }));
    QVERIFY(entries.at(4)->isSeparator());
    for (QAction *recent : entries.mid(5, 8)) {
        QVERIFY(!recent->isSeparator());
        QVERIFY(!recent->isVisible());
        QVERIFY(recent->text().isEmpty());
        QVERIFY(recent->shortcut().isEmpty());
    }
    QVERIFY(entries.at(13)->isSeparator());
    QCOMPARE(entries.at(14), action("actExit"));
}

void TestSettings::recentListKeepsLastEight()
{
    QStringList opened;
    for (int i = 1; i <= 9; ++i) {
        opened << QStringLiteral("/data/doc%1.ovy").arg(i);
        rememberRecentFile(opened.last(), true);
    }
    QStringList newestFirst;
    // Nine files went in and eight stay: doc9 comes first, doc2 last, and doc1, the oldest, has
    // dropped out.
    for (int i = 9; i >= 2; --i)
        newestFirst << QStringLiteral("/data/doc%1.ovy").arg(i);
    QCOMPARE(recentFiles(), newestFirst);

    newWindow();
    const QList<QAction *> entries = recentActions();
    for (int i = 0; i < entries.size(); ++i) {
        QVERIFY(entries.at(i)->isVisible());
        // The first entry reads "&1 doc9.ovy" and the last "&8 doc2.ovy". The ampersand makes the
        // digit the key that picks the entry, while data and status tip carry the full path.
        QCOMPARE(entries.at(i)->text(), QStringLiteral("&%1 doc%2.ovy").arg(i + 1).arg(9 - i));
        QCOMPARE(entries.at(i)->data().toString(), newestFirst.at(i));
        QCOMPARE(entries.at(i)->statusTip(), newestFirst.at(i));
    }

    // A shorter list hides the entries it no longer fills.
    storeRecentFiles({ QStringLiteral("/data/only.ovy") });
    const QList<QAction *> shorter = recentActions();
    QCOMPARE(shorter.first()->text(), QStringLiteral("&1 only.ovy"));
    for (QAction *hidden : shorter.mid(1))
        QVERIFY(!hidden->isVisible());
}

void TestSettings::reopeningMovesToFront()
{
    for (const char *name : { "/a.ovy", "/b.ovy", "/c.ovy" })
        rememberRecentFile(QLatin1String(name), true);
    // The list is c, b, a at this point. Remembering b again moves it to the front without a
    // second copy, giving b, c, a; passing false then takes a out.
    rememberRecentFile(QStringLiteral("/b.ovy"), true);
    QCOMPARE(recentFiles(), (QStringList { "/b.ovy", "/c.ovy", "/a.ovy" }));
    rememberRecentFile(QStringLiteral("/a.ovy"), false);
    QCOMPARE(recentFiles(), (QStringList { "/b.ovy", "/c.ovy" }));
}

// A hand-made store with nine entries stays as it is until the list
// really changes; the next change writes at most eight.
void TestSettings::unchangedListIsNotWritten()
{
    QStringList nine;
    for (int i = 1; i <= 9; ++i)
        nine << QStringLiteral("/data/doc%1.ovy").arg(i);
    storeRecentFiles(nine);

    // Neither call changes the list: the first file is already in front, and the other one is not
    // listed, so there is nothing to remove.
    rememberRecentFile(nine.first(), true);
    rememberRecentFile(QStringLiteral("/data/never-listed.ovy"), false);
    QCOMPARE(recentFiles(), nine.mid(0, 8));
    // Reading shows eight entries either way, so only the raw key of the ninth tells whether the
    // store was rewritten.
    QVERIFY(QSettings().contains(QStringLiteral("recentFileList/9/file")));

    rememberRecentFile(nine.at(1), true);
    // Moving doc2 to the front gives doc2, doc1 and then doc3 to doc8, which is eight entries
    // again.
    QCOMPARE(recentFiles(), (QStringList { nine.at(1), nine.at(0) } + nine.mid(2, 6)));
    QSettings settings;
    QVERIFY(!settings.contains(QStringLiteral("recentFileList/9/file")));
}

void TestSettings::damagedListSizeIsBounded_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("listed");
    // The expected count is the smallest of the claimed size, the entries held and eight: 12 of 12
    // gives 8, and 9 claimed with 2 held gives 2. A loop that trusted the largest int would run
    // about two billion times.
    QTest::newRow("largest int, two entries") << std::numeric_limits<int>::max() << 2 << 2;
    QTest::newRow("far beyond, two entries") << 100000 << 2 << 2;
    QTest::newRow("twelve of twelve") << 12 << 12 << 8;
    QTest::newRow("nine claimed, two held") << 9 << 2 << 2;
}

// The array's size is read from the store; only the eight entries the list
// can hold are ever read, and entries that are not there are not listed.
void TestSettings::damagedListSizeIsBounded()
{
    QFETCH(int, size);
    QFETCH(int, entries);
    QFETCH(int, listed);
    QSettings settings;
    QStringList paths;
    for (int i = 1; i <= entries; ++i) {
        paths << QStringLiteral("/data/doc%1.ovy").arg(i);
        // The keys are written one by one because the array functions of QSettings would tie the
        // size to the entries, and here the two have to disagree.
        settings.setValue(QStringLiteral("recentFileList/%1/file").arg(i), paths.last());
    }
    settings.setValue(QStringLiteral("recentFileList/size"), size);
    settings.sync();

    QCOMPARE(recentFiles(), paths.mid(0, listed));
    newWindow();
    const QList<QAction *> entriesShown = recentActions();
    for (int i = 0; i < RecentFileMenu::MaxEntries; ++i)
        QCOMPARE(entriesShown.at(i)->isVisible(), i < listed);

    rememberRecentFile(QStringLiteral("/data/new.ovy"), true);
    // The new file takes the first place and at most seven old ones follow. Two held entries give
    // a list of three; twelve give the new file and doc1 to doc7.
    QCOMPARE(recentFiles(), QStringList { "/data/new.ovy" } + paths.mid(0, 7));
}

void TestSettings::caseDifferentPathsStaySeparate()
{
    rememberRecentFile(QStringLiteral("/data/Slope.ovy"), true);
    rememberRecentFile(QStringLiteral("/data/slope.ovy"), true);
    // Paths are compared with regard to case, since on many file systems the two names are
    // different files.
    QCOMPARE(recentFiles(), (QStringList { "/data/slope.ovy", "/data/Slope.ovy" }));
}

void TestSettings::missingRecentFileLeavesList()
{
    const QString missing = m_dir->filePath(QStringLiteral("gone.ovy"));
    rememberRecentFile(QStringLiteral("/data/other.ovy"), true);
    // Remembered last so that it is the first menu entry. The folder is new for this case and no
    // such file was made in it.
    rememberRecentFile(missing, true);
    newWindow();

    ModalAnswer answer(ModalAnswer::clickButton(QStringLiteral("OK")));
    recentActions().first()->trigger();
    QVERIFY(answer.answered());
    QCOMPARE(answer.dialogText(), QStringLiteral("\"%1\"文件不存在").arg(missing));
    QCOMPARE(recentFiles(), QStringList { "/data/other.ovy" });
    QVERIFY(mdiArea()->subWindowList().isEmpty());
}

void TestSettings::lastPath_data()
{
    // The expected folder is what stands before the last slash: "/data/site 2/b.ovy" gives
    // "/data/site 2", with the space kept.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("lastPath");
    QTest::newRow("file in a folder") << "/data/a.ovy"
                                      << "/data";
    QTest::newRow("nested") << "/data/site 2/b.ovy"
                            << "/data/site 2";
    QTest::newRow("no folder") << "a.ovy"
                               << "";
}

void TestSettings::lastPath()
{
    QFETCH(QString, path);
    QFETCH(QString, lastPath);
    rememberLastPath(path);
    QCOMPARE(QSettings().value(QStringLiteral("lastpath")).toString(), lastPath);
}

void TestSettings::saveCommandsRememberFile()
{
    rememberRecentFile(QStringLiteral("/data/older.ovy"), true);
    newWindow();
    newDocument();
    const QString path = m_dir->filePath(QStringLiteral("saved.ovy"));
    {
        ModalAnswer answer(ModalAnswer::chooseFile(path));
        action("actSaveAs")->trigger();
        QVERIFY(answer.answered());
    }
    // Created after the save on purpose, since canonicalFilePath() returns an empty string for a
    // file that does not exist yet.
    const QFileInfo saved(path);
    QCOMPARE(recentFiles(), (QStringList { saved.canonicalFilePath(), "/data/older.ovy" }));
    QCOMPARE(QSettings().value(QStringLiteral("lastpath")).toString(), saved.canonicalPath());
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("保存文件"));

    // A plain save of a named document puts it in front again.
    rememberRecentFile(QStringLiteral("/data/newer.ovy"), true);
    // Cleared so that the check below cannot pass on the message left by Save As.
    m_window->statusBar()->clearMessage();
    action("actSave")->trigger();
    QCOMPARE(recentFiles().first(), saved.canonicalFilePath());
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("保存文件"));
}

void TestSettings::cancelledSaveAsChangesNothing()
{
    rememberRecentFile(QStringLiteral("/data/older.ovy"), true);
    // Gives the list and the folder known values first, so that "unchanged" can be told apart from
    // "never written".
    rememberLastPath(QStringLiteral("/data/older.ovy"));
    newWindow();
    newDocument();
    ModalAnswer answer(ModalAnswer::chooseFile(QString()));
    action("actSaveAs")->trigger();
    QVERIFY(answer.answered());
    QCOMPARE(recentFiles(), QStringList { "/data/older.ovy" });
    QCOMPARE(QSettings().value(QStringLiteral("lastpath")).toString(), QStringLiteral("/data"));
    QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
}

void TestSettings::viewChoicesCarryToNextWindow()
{
    newWindow();
    MdiChild *first = newDocument();
    // Set directly on the document, without the actions, so the values can reach the next window
    // only by being taken over from this document.
    first->document().baseInfo.BigCircle = false;
    first->document().baseInfo.ShowMark = 3;
    {
        // The document is thrown away unsaved, yet its view choices must survive: they belong to
        // the session and not to the file.
        ModalAnswer answer(ModalAnswer::clickButton(QStringLiteral("不保存")));
        mdiArea()->activeSubWindow()->close();
        QVERIFY(answer.answered());
    }
    MdiChild *next = newDocument();
    QVERIFY(!next->document().baseInfo.BigCircle);
    QCOMPARE(int(next->document().baseInfo.ShowMark), 3);
    // The actions must agree with the new document's data and not stay at their initial state.
    QVERIFY(!action("actBigCircle")->isChecked());
    QVERIFY(action("actPole")->isChecked());
}

void TestSettings::styleEditsReachActiveDocument()
{
    newWindow();
    MdiChild *child = newDocument();
    PaintCounter paints(child);
    // Let the new window's own first paints pass.
    QTRY_VERIFY(paints.count > 0);
    QTest::qWait(100);

    // From here on a counted paint is taken as the answer to the edit below, so the counter goes
    // back to zero before each edit.
    paints.count = 0;
    widget<QSpinBox>("spinFontSize")->setValue(30);
    QCOMPARE(DrawingStyle::current().fontSize, 30);
    QTRY_VERIFY(paints.count > 0);

    // Emitted as a pick would, without a popup that uncovers the document.
    paints.count = 0;
    // The signal carries the colour number and not the row of the list, which is why Qt::green can
    // be passed as it is.
    emit widget<ColorCombo>("comboFault")->currentIndexChanged(int(Qt::green));
    QCOMPARE(DrawingStyle::current().faultColor, int(Qt::green));
    QTRY_VERIFY(paints.count > 0);

    pickColour("comboBedding", int(Qt::black));
    QCOMPARE(DrawingStyle::current().beddingColor, int(Qt::black));
    // Neither of the two colour edits may spill over into the joint colour, which still has its
    // default.
    QCOMPARE(DrawingStyle::current().jointColor, int(Qt::blue));
}

// Showing the stored values must not write them back, even where the
// spin box cannot show them.
void TestSettings::initialValuesChangeNothing()
{
    QSettings settings;
    settings.setValue(QStringLiteral("fontsize"), 4);
    settings.setValue(QStringLiteral("faultcolor"), 13);
    newWindow();
    // The spin box starts at 5 and so shows a stored 4 as 5. If filling it counted as an edit, the
    // style would change to 5 as well; likewise 13 is a colour the picker does not offer, and it
    // must stay.
    QCOMPARE(widget<QSpinBox>("spinFontSize")->value(), 5);
    QCOMPARE(DrawingStyle::current().fontSize, 4);
    QCOMPARE(DrawingStyle::current().faultColor, 13);
    QCOMPARE(widget<ColorCombo>("comboFault")->color(), 13);
}

void TestSettings::statusWidgetsFollowActiveWindow()
{
    newWindow();
    auto *fontSize = widget<QSpinBox>("spinFontSize");
    QVERIFY(!fontSize->isEnabled());

    newDocument();
    QVERIFY(fontSize->isEnabled());
    QVERIFY(widget<ColorCombo>("comboJoint")->isEnabled());

    // A plain widget is a sub-window without a document, so activating it must disable the style
    // controls although a document is still open behind it.
    QMdiSubWindow *viewer = mdiArea()->addSubWindow(new QWidget);
    viewer->show();
    mdiArea()->setActiveSubWindow(viewer);
    QVERIFY(!fontSize->isEnabled());
    QVERIFY(!widget<ColorCombo>("comboFault")->isEnabled());
}

// Supplies a main() with a QApplication, which the widgets need. The test class is declared in a
// source file, so the moc output has to be included after it.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
