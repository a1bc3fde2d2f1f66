// Drawing the net into a picture and exporting the report, for an analysed
// eight-plane document; painting the window, switching tabs, clicking
// result rows and building the result tree for analysed generated documents
// of 8, 300 and 1000 planes. Run through
// scripts/run-isolated.sh offscreen, as the main window keeps settings.
#include "app/mainwindow.h"
#include "app/resulttree.h"
#include "core/datacenter.h"
#include "generateddocument.h"
#include "view/mdichild.h"
#include "view/netdrawing.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QSettings>
#include <QThread>
#include <QThreadPool>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

void loadEightPlanes(DataCenter &data)
{
    data.slope.direction = 135;
    data.slope.angle = 62;
    data.slope.calculated = false;
    data.baseInfo.Topple = true;
    data.baseInfo.ShowMark = 3;
    const double attitudes[][2] = { { 120, 40 }, { 150, 55 }, { 300, 70 }, { 135, 20 },
                                    { 90, 80 },  { 200, 35 }, { 160, 48 }, { 310, 65 } };
    int id = 1;
    for (const auto &attitude : attitudes) {
        StructuralPlane plane;
        plane.id = id;
        plane.type = 2 + id % 3;
        plane.direction = attitude[0];
        plane.angle = attitude[1];
        data.planes << plane;
        ++id;
    }
    data.computeSlopeGeometry();
    data.computePlaneGeometry();
    data.analysisOff = false;
    data.recalculate();
}

void renderNetImage(benchmark::State &state)
{
    MdiChild window;
    loadEightPlanes(window.document());
    QImage image(1920, 1080, QImage::Format_ARGB32);
    for (auto _ : state) {
        window.renderNetImage(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(renderNetImage)->Unit(benchmark::kMillisecond);

// What the report export does besides the dialog: picture of the window's
// size, then the HTML with the picture embedded.
void reportExport(benchmark::State &state)
{
    MdiChild window;
    window.resize(1200, 900);
    loadEightPlanes(window.document());
    for (auto _ : state) {
        QImage picture(window.width(), window.height(), QImage::Format_ARGB32);
        window.renderNetImage(picture);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly | QIODevice::Text);
        window.document().writeReport(&buffer, picture);
        benchmark::DoNotOptimize(buffer.data().constData());
    }
}
BENCHMARK(reportExport)->Unit(benchmark::kMillisecond);

// A document window of the size of a maximised tab, painted into a picture
// as the screen would be.
struct PaintedDocument
{
    explicit PaintedDocument(int planes) : screen(1200, 800)
    {
        window.resize(screen.size());
        loadGeneratedPlanes(window.document(), planes, true);
        paintCurrent();
    }
    void paint() { window.render(&screen); }
    // Paints until the window shows the current picture, also when a worker
    // thread draws it.
    void paintCurrent()
    {
        paint();
        while (window.pictureUnderWay()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            paint();
        }
    }

    MdiChild window;
    QPixmap screen;
};

void repaintWithoutChange(benchmark::State &state)
{
    PaintedDocument document(int(state.range(0)));
    for (auto _ : state)
        document.paint();
}
BENCHMARK(repaintWithoutChange)->Arg(8)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// Every paint after an edit draws the whole picture, as every paint did
// before pictures were kept: the time until the window shows it.
void fullRepaint(benchmark::State &state)
{
    PaintedDocument document(int(state.range(0)));
    for (auto _ : state) {
        document.window.document().markChanged();
        document.paintCurrent();
    }
}
BENCHMARK(fullRepaint)->Arg(8)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// The first paint after an edit: how long the window does not answer while
// a large picture is drawn on a worker thread (which each iteration's edit
// sends back to the start).
void paintAfterEdit(benchmark::State &state)
{
    PaintedDocument document(int(state.range(0)));
    for (auto _ : state) {
        document.window.document().markChanged();
        document.paint();
    }
}
BENCHMARK(paintAfterEdit)->Arg(8)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// The drawing alone, without the window: the picture a document window of
// a maximised tab shows (0), and the one copied, reported or exported at
// that size (1), for a generated document drawn by this many threads.
void pictureDrawing(benchmark::State &state)
{
    MdiChild window;
    loadGeneratedPlanes(window.document(), int(state.range(0)), true);
    NetDrawing::threads()->setMaxThreadCount(int(state.range(2)));
    QImage image(1200, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        if (state.range(1) == 0)
            window.renderWindowPicture(image);
        else
            window.renderNetImage(image);
        benchmark::DoNotOptimize(image.constBits());
    }
    NetDrawing::threads()->setMaxThreadCount(QThread::idealThreadCount());
}
BENCHMARK(pictureDrawing)
    ->ArgNames({ "planes", "netImage", "threads" })
    ->ArgsProduct({ { 300, 1000 }, { 0, 1 }, { 1, 2 } })
    ->Unit(benchmark::kMillisecond);

// Two analysed documents in the main window's tabs; each iteration shows
// the other one and lets it paint. With `changed`, both documents count as
// edited before every switch, so the tree and the picture are built anew,
// which is what every switch did before they were kept.
void switchTabs(benchmark::State &state, bool changed)
{
    QSettings().setValue(QStringLiteral("startpage"), QString());
    MainWindow main;
    main.resize(1600, 1000);
    main.show();
    auto *area = main.findChild<QMdiArea *>(QStringLiteral("mdiArea"));
    QList<MdiChild *> documents;
    for (int i = 0; i < 2; ++i) {
        auto *child = new MdiChild(&main);
        loadGeneratedPlanes(child->document(), int(state.range(0)), true);
        area->addSubWindow(child)->showMaximized();
        documents << child;
    }
    QApplication::processEvents();
    int next = 0;
    const auto showNext = [&] {
        area->setActiveSubWindow(area->subWindowList().at(next));
        documents.at(next)->repaint();
        QApplication::processEvents();
        next = 1 - next;
    };
    // Each document shown once, so that the first timed switch is like any other.
    showNext();
    showNext();
    for (auto _ : state) {
        if (changed)
            documents.at(next)->document().markChanged();
        showNext();
    }
    area->closeAllSubWindows();
}
BENCHMARK_CAPTURE(switchTabs, unchanged, false)
    ->Arg(8)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(switchTabs, changed, true)
    ->Arg(8)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

// A click on a row of the result tree highlights its record; each
// iteration clicks the next row of the group (1: planes, 2: wedges) of an
// analysed 1000-plane document and lets the window paint: how long the
// window does not answer.
void treeClick(benchmark::State &state)
{
    QSettings().setValue(QStringLiteral("startpage"), QString());
    MainWindow main;
    main.resize(1600, 1000);
    main.show();
    auto *area = main.findChild<QMdiArea *>(QStringLiteral("mdiArea"));
    auto *child = new MdiChild(&main);
    loadGeneratedPlanes(child->document(), 1000, true);
    area->addSubWindow(child)->showMaximized();
    QApplication::processEvents();
    auto *tree = main.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
    QTreeWidgetItem *group = tree->topLevelItem(int(state.range(0)));
    // The first 1000 rows of a group: rows past them highlight nothing.
    const int rows = qMin(group->childCount(), 1000);
    int row = 0;
    for (auto _ : state) {
        QTreeWidgetItem *item = group->child(row);
        row = (row + 1) % rows;
        tree->setCurrentItem(item);
        emit tree->itemClicked(item, 1);
        child->repaint();
        QApplication::processEvents();
    }
    area->closeAllSubWindows();
}
BENCHMARK(treeClick)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Building an analysed document's result tree anew, as after the analysis
// command or an edit, in a shown tree that holds the previous build, up to
// the window's next paint: rows, groups opened, and the view laid out.
void resultTreeRebuild(benchmark::State &state)
{
    DataCenter data;
    loadGeneratedPlanes(data, int(state.range(0)), true);
    QTreeWidget tree;
    tree.resize(400, 900);
    tree.show();
    ResultTree::fill(&tree, data);
    QApplication::processEvents();
    for (auto _ : state) {
        ResultTree::fill(&tree, data);
        tree.repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(resultTreeRebuild)->Arg(8)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
