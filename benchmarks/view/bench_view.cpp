// Drawing the net into a picture and exporting the report, for an analysed
// eight-plane document. Run with QT_QPA_PLATFORM=offscreen.
#include "core/datacenter.h"
#include "view/mdichild.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

void loadEightPlanes(DataCenter &data)
{
    data.slope.direction = 135;
    data.slope.angle = 62;
    data.slope.calculated = false;
    data.baseInfo.Topple = true;
    data.baseInfo.ShowMark = 3;
    const double attitudes[][2] = {{120, 40}, {150, 55}, {300, 70}, {135, 20},
                                   {90, 80},  {200, 35}, {160, 48}, {310, 65}};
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
