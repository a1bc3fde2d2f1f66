// writeDxf of a full document: eight planes as great circles, their 28
// wedge lines, full labels and the zones of an analysis with toppling.
//
//   bench_dxf [--write-sample=file.dxf] [benchmark options]
//
// --write-sample writes the drawing once, for ezdxf_same_entities.py.
#include "core/datacenter.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtMath>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// A plane dipping 45° towards `direction`, projected by hand: the east-dipping
// construction (dip point tan 22.5° from the centre, circle of radius √2 about
// the point opposite at distance 1) turned to the dip direction.
StructuralPlane plane(int id, double direction, int type)
{
    const double turn = 90 - direction; // counter-clockwise from east
    const auto at = [turn](double distance, double angle) {
        const double a = qDegreesToRadians(angle + turn);
        return QPointF(distance * std::cos(a), distance * std::sin(a));
    };
    const double dipPoint = std::tan(M_PI / 8);
    StructuralPlane p;
    p.id = id;
    p.direction = direction;
    p.angle = 45;
    p.type = type;
    p.calculated = true;
    p.geometry.StartPoint = at(1, -90);
    p.geometry.EndPoint = at(1, 90);
    p.geometry.MidPoint = at(dipPoint, 0);
    p.geometry.PolePoint = at(dipPoint, 180);
    p.geometry.CenterPoint = at(1, 180);
    p.geometry.CircleRadius = M_SQRT2;
    p.geometry.StartAngle = std::fmod(315 + turn + 360, 360);
    p.geometry.SpanRadius = 90;
    return p;
}

void fillDocument(DataCenter &data)
{
    data.analysisOff = false;
    data.baseInfo.ShowMark = 3;
    data.baseInfo.BigCircle = true;
    data.slope = plane(0, 120, Slope);
    data.slope.id = 0;
    for (int i = 1; i <= 8; ++i)
        data.planes.append(plane(i, 45.0 * i - 17.5, Joint + i % 3));
    for (int i = 0; i < 8; ++i) {
        for (int j = i + 1; j < 8; ++j) {
            StructuralPlane wedge = plane(100 * (i + 1) + (j + 1), 20.0 * i + 7 * j, Joint);
            wedge.angle = 10 + i + j;
            data.wedges.append(wedge);
        }
    }
    JudgeZone &zone = data.judgeZone;
    zone.setModes(true, true, true);
    zone.frictionRadius = std::tan(qDegreesToRadians(45 - 27 / 2.0));
    zone.windowEnd1 = QPointF(0.5, -std::sqrt(0.75));
    zone.windowEnd2 = QPointF(-0.5, -std::sqrt(0.75));
    zone.toppleZone.append(QPointF(0, 0.6));
    for (int t = 1; t <= 20; ++t)
        zone.toppleZone.append(QPointF(0.6 * std::sin(qDegreesToRadians(double(t))),
                                       0.6 * std::cos(qDegreesToRadians(double(t)))));
    zone.toppleZone.append(QPointF(0, 0));
    data.cadRadius = 50;
    data.cadTextHeight = 5;
}

void writeDxfEightPlanes(benchmark::State &state)
{
    DataCenter data;
    fillDocument(data);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Strelk_NYjdsF.dxf"));
    for (auto _ : state) {
        if (!data.writeDxf(path))
            state.SkipWithError("writeDxf failed");
    }
}
BENCHMARK(writeDxfEightPlanes)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *option = "--write-sample=";
    if (argc > 1 && std::strncmp(argv[1], option, std::strlen(option)) == 0) {
        DataCenter data;
        fillDocument(data);
        return data.writeDxf(QString::fromLocal8Bit(argv[1] + std::strlen(option))) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
