/*
 * Runs commands of the main window on generated documents and checks both their output and what
 * the user sees meanwhile. In longWorkShowsProgress each row triggers one command under a
 * ProgressWatcher and compares the result with one obtained by another route.
 * windowsRepaintBeforeTheDialogShows does the same for an analysis during which no dialog may
 * appear. Both depend on the minimum duration in LongWorkProgress, which is shared by the whole
 * process: initTestCase sets it to 0, and the second test changes and restores it.
 */
#include "app/figureexport.h"
#include "app/mainwindow.h"
#include "app/userprivatefolder.h"
#include "common/analysisrecord.h"
#include "common/modalanswer.h"
#include "generateddocument.h"
#include "view/longworkprogress.h"
#include "view/mdichild.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <tuple>

// Watches the progress dialogs shown while it lives: their labels, whether
// the first one showed a busy bar, and what a zero timer sees from inside
// the work: that the event loop turns, that the dialog stands modal over
// every window and refuses to close. Message boxes are closed as they come.
class ProgressWatcher : public QObject
{
public:
    // Installed on the application, the filter sees dialogs that are created inside a command and
    // that the test has no pointer to.
    ProgressWatcher() { qApp->installEventFilter(this); }
    ~ProgressWatcher() override { qApp->removeEventFilter(this); }

    QStringList labels;
    bool firstBusy = false;
    bool loopTurned = false;
    bool modal = false;
    bool refusedClose = false;

protected:
    // Returns false throughout, so each event still reaches its target. The probe is put off by a
    // zero timer because the dialog is not yet on screen during its Show event; the timer fires
    // only if an event loop turns. With the dialog as context, it is dropped if the dialog is
    // deleted first.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto *dialog = qobject_cast<QProgressDialog *>(object)) {
            // Tested before the label is appended, so it describes the first dialog alone. Equal
            // minimum and maximum are how QProgressDialog shows a busy bar.
            if (labels.isEmpty())
                firstBusy = dialog->minimum() == dialog->maximum();
            labels << dialog->labelText();
            QTimer::singleShot(0, dialog, [this, dialog] { probe(dialog); });
        } else if (auto *box = qobject_cast<QMessageBox *>(object)) {
            QTimer::singleShot(0, box, &QMessageBox::accept);
        }
        return false;
    }

private:
    // Runs for each dialog whose timer fires, so the flags tell of the last one probed. Escape and
    // close() are both tried, and the refusal counts only if the dialog is still visible after the
    // two.
    void probe(QProgressDialog *dialog)
    {
        loopTurned = true;
        modal = QApplication::activeModalWidget() == dialog
            && dialog->windowModality() == Qt::ApplicationModal;
        QTest::keyClick(dialog, Qt::Key_Escape);
        const bool closed = dialog->close();
        refusedClose = !closed && dialog->isVisible();
    }
};

class TestLongWork : public QObject
{
    Q_OBJECT

public:
    enum Command { Analyse, Report, Dxf, CopyPicture, ExportFigure };
    // Registers the enum with the meta-object system, which addColumn and QFETCH rely on.
    Q_ENUM(Command)

private slots:
    void initTestCase();
    void longWorkShowsProgress_data();
    void longWorkShowsProgress();
    void windowsRepaintBeforeTheDialogShows();
};

void TestLongWork::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The names come before the first QSettings, which is stored under them, so the clear below
    // empties the settings of the test.
    QCoreApplication::setOrganizationName(QStringLiteral("TelvoraTest"));
    QCoreApplication::setApplicationName(QStringLiteral("StrelkTest"));
    QSettings().clear();
    QSettings().setValue(QStringLiteral("startpage"), QString());
    // Shown as soon as a loop reports, whatever this machine's speed: which
    // document shows progress then depends on its size alone.
    LongWorkProgress::setMinimumDuration(0);
}

void TestLongWork::longWorkShowsProgress_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("planes");
    QTest::addColumn<QString>("label");
    // Whether the dialog first shows over a drawing of the net, which
    // gives no reports: its bar is busy then.
    QTest::addColumn<bool>("drawing");
    // Gives 11 rows: analysis, report and DXF with 60 and 8 planes, picture and figure with 8, and
    // the three with 90. One wedge per pair of planes makes 1770 wedges for 60 planes and 28 for
    // 8.
    const QList<std::tuple<const char *, Command, QString>> commands {
        { "analysis", Analyse, QStringLiteral("正在分析…") },
        { "report", Report, QStringLiteral("正在生成计算书…") },
        { "DXF", Dxf, QStringLiteral("正在生成DXF…") },
        { "picture", CopyPicture, QStringLiteral("正在绘制图形…") },
        { "figure", ExportFigure, QStringLiteral("正在绘制图形…") },
    };
    for (const auto &command : commands) {
        const Command which = std::get<1>(command);
        const bool drawsOnly = which == CopyPicture || which == ExportFigure;
        if (!drawsOnly) {
            QTest::addRow("%s, 60 planes", std::get<0>(command))
                << which << 60 << std::get<2>(command) << false;
        }
        // A row without a label expects that no progress dialog is shown at all.
        QTest::addRow("%s, 8 planes", std::get<0>(command)) << which << 8 << QString() << false;
    }
    // 90 planes and 4005 wedges: a picture too large to draw at once.
    QTest::newRow("report, 90 planes") << Report << 90 << QStringLiteral("正在生成计算书…") << true;
    QTest::newRow("picture, 90 planes")
        << CopyPicture << 90 << QStringLiteral("正在绘制图形…") << true;
    QTest::newRow("figure, 90 planes")
        << ExportFigure << 90 << QStringLiteral("正在绘制图形…") << true;
}

void TestLongWork::longWorkShowsProgress()
{
    QFETCH(Command, command);
    QFETCH(int, planes);
    QFETCH(QString, label);
    QFETCH(bool, drawing);

    MainWindow window;
    window.show();
    window.findChild<QAction *>(QStringLiteral("actNew"))->trigger();
    MdiChild *document = window.activeDocument();
    QVERIFY(document);
    document->resize(420, 300);
    // A new document starts out marked as modified; the mark is removed here.
    document->setWindowModified(false);
    DataCenter &data = document->document();
    loadGeneratedPlanes(data, planes, false);
    // The reference has the same base data and number of planes but is loaded with true as the
    // last argument. No command is run on it, so its record is what the analysis under the dialog
    // has to match.
    DataCenter reference;
    reference.baseInfo = data.baseInfo;
    loadGeneratedPlanes(reference, planes, true);
    QAction *analyse = window.findChild<QAction *>(QStringLiteral("actAnalyse"));
    // The other commands need an analysed document. This runs before the watcher exists, so its
    // dialogs are not recorded.
    if (command != Analyse)
        analyse->trigger();

    QTemporaryDir folder;
    QByteArray written;
    QByteArray expected;
    // Lives to the end of the test, so a dialog shown while the expected result is computed would
    // be recorded as well.
    ProgressWatcher watcher;
    switch (command) {
    case Analyse: {
        analyse->trigger();
        written = analysisRecord(data);
        expected = analysisRecord(reference);
        // The last top-level item must have one row per wedge, so the tree is complete when the
        // trigger returns.
        auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        QCOMPARE(tree->topLevelItem(tree->topLevelItemCount() - 1)->childCount(),
                 reference.wedges.size());
        break;
    }
    case Report: {
        const QString path = folder.filePath(QStringLiteral("report.html"));
        // Set up before the export, because the file dialog is modal and has to be answered while
        // the call below is still running.
        ModalAnswer answer(ModalAnswer::chooseFile(path));
        QString chosen;
        QVERIFY(document->exportReportFile(chosen));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        written = file.readAll();
        // The expected report is written straight from the data, with a picture of the document's
        // current size. Both sides are read and written without text mode, so the bytes compare as
        // they are.
        QImage picture(document->width(), document->height(), QImage::Format_ARGB32);
        document->renderNetImage(picture);
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        data.writeReport(&buffer, picture);
        break;
    }
    case Dxf: {
        // Selects one radio button and confirms; the file is then read back from the private
        // folder.
        ModalAnswer answer([](QWidget *dialog) {
            dialog->findChild<QRadioButton *>(QStringLiteral("radioACAD"))->setChecked(true);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        window.findChild<QAction *>(QStringLiteral("actCAD"))->trigger();
        QFile file(userPrivateFolder() + QStringLiteral("/Strelk_NYjdsF.dxf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        written = file.readAll();
        expected = data.dxfDrawing();
        break;
    }
    case CopyPicture: {
        window.findChild<QAction *>(QStringLiteral("actPIC"))->trigger();
        // The clipboard may hand back another pixel format. With ARGB32 on both sides the raw
        // bytes have the same layout and can be compared exactly.
        const QImage copied
            = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
        // At the size it was copied: the window is minimised since.
        QImage picture(copied.size(), QImage::Format_ARGB32);
        document->renderNetImage(picture);
        written = QByteArray(reinterpret_cast<const char *>(copied.constBits()),
                             int(copied.sizeInBytes()));
        expected = QByteArray(reinterpret_cast<const char *>(picture.constBits()),
                              int(picture.sizeInBytes()));
        break;
    }
    case ExportFigure: {
        const QString path = folder.filePath(QStringLiteral("net.svg"));
        ModalAnswer answer([path](QWidget *dialog) {
            // The name filter is chosen before the path is entered, so that the export matches the
            // Svg format rendered below.
            qobject_cast<QFileDialog *>(dialog)->selectNameFilter(
                QStringLiteral("SVG 矢量图(*.svg)"));
            ModalAnswer::chooseFile(path)(dialog);
        });
        QVERIFY(FigureExport::exportWindowFigure(document));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        written = file.readAll();
        expected = FigureExport::render(
            FigureExport::Svg, document->size(),
            [document](QPainter *painter, double radius) { document->drawNet(painter, radius); },
            data.baseInfo.ProjectName);
        break;
    }
    }

    QCOMPARE(written, expected);
    // Small documents end here: without a dialog the watcher's flags were not set.
    if (label.isEmpty()) {
        QCOMPARE(watcher.labels, QStringList());
        return;
    }
    QVERIFY(!watcher.labels.isEmpty());
    // A command may show more than one dialog, and all must carry the label of the row.
    for (const QString &shown : qAsConst(watcher.labels))
        QCOMPARE(shown, label);
    QCOMPARE(watcher.firstBusy, drawing);
    QVERIFY2(watcher.loopTurned, "the windows repaint while the work runs");
    QVERIFY2(watcher.modal, "nothing reaches the document while the work runs");
    QVERIFY2(watcher.refusedClose, "the work cannot be cancelled half way");
    // Afterwards nothing may stay behind that blocks the windows: no modal dialog and no busy
    // cursor.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(!QApplication::overrideCursor());
}

// Work that the dialog does not yet think long enough to show still lets
// the windows repaint: a zero timer, which fires each time the event loop
// turns, fires while the command runs. Its result is that of work
// undisturbed.
void TestLongWork::windowsRepaintBeforeTheDialogShows()
{
    const int shownAfter = LongWorkProgress::minimumDuration();
    LongWorkProgress::setMinimumDuration(600000);
    // A failing QVERIFY returns from the function early; the guard restores the shared duration in
    // that case too.
    const auto restore = qScopeGuard([shownAfter] {
        LongWorkProgress::setMinimumDuration(shownAfter);
    });

    MainWindow window;
    window.show();
    window.findChild<QAction *>(QStringLiteral("actNew"))->trigger();
    MdiChild *document = window.activeDocument();
    QVERIFY(document);
    document->setWindowModified(false);
    DataCenter &data = document->document();
    // 19,900 wedges: their analysis and rows take far longer than the 30 ms
    // between two turns.
    loadGeneratedPlanes(data, 200, false);
    DataCenter reference;
    reference.baseInfo = data.baseInfo;
    loadGeneratedPlanes(reference, 200, true);

    int turns = 0;
    QTimer turn;
    turn.setInterval(0);
    connect(&turn, &QTimer::timeout, this, [&turns] { ++turns; });
    // Between this start and the check of turns, only the triggered command can run an event loop,
    // so every count comes from inside the work.
    turn.start();
    ProgressWatcher watcher;
    window.findChild<QAction *>(QStringLiteral("actAnalyse"))->trigger();
    QVERIFY2(turns > 0, "the event loop turns while the work runs");
    // The raised minimum duration must keep the dialog away although the work is long.
    QCOMPARE(watcher.labels, QStringList());
    QCOMPARE(analysisRecord(data), analysisRecord(reference));
}

QTEST_MAIN(TestLongWork)
#include "tst_longwork.moc"
