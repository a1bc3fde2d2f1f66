/*
 * Times turning an in-memory drawing into DWG bytes, and compressing one slice of such bytes. One
 * builder makes the input for each benchmark from a plane count alone, so runs are repeatable. The
 * input is prepared before the timed loop, which leaves only the encoder or the compressor inside
 * it.
 */
#include "dwgrelay/caddrawing.h"
#include "dwgrelay/compressor.h"
#include "dwgrelay/dwgfilewriter.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// A net drawing of the size the program writes: frame, eight planes with
// their labels, and zone outlines.
dwg::Drawing netDrawing(int planes)
{
    dwg::Drawing drawing;
    dwg::initCadDrawing(drawing);
    const QString layer = QLatin1String(dwg::NetLayer);
    dwg::Entity frame;
    frame.kind = dwg::EntityKind::Circle;
    frame.layer = layer;
    frame.radius = 50;
    drawing.entities.append(frame);
    // Ticks stand 10 degrees apart and run from radius 48 out to the frame at 50; i = 9 gives (0,
    // 48) to (0, 50).
    for (int i = 0; i < 36; ++i) {
        dwg::Entity tick;
        tick.kind = dwg::EntityKind::Polyline2D;
        tick.layer = layer;
        const double a = i * M_PI / 18;
        tick.vertices
            = { { 48 * std::cos(a), 48 * std::sin(a) }, { 50 * std::cos(a), 50 * std::sin(a) } };
        drawing.entities.append(tick);
    }
    // Every value taken from i differs between planes, so no arc or label repeats another. The
    // arcs all span 2.5 radians.
    for (int i = 0; i < planes; ++i) {
        dwg::Entity arc;
        arc.kind = dwg::EntityKind::Arc;
        arc.layer = layer;
        arc.center = { 10.0 + i, -5.0 - i };
        arc.radius = 60 + i;
        arc.startAngle = 0.3 + i * 0.1;
        arc.endAngle = 2.8 + i * 0.1;
        arc.color = 9;
        drawing.entities.append(arc);
        dwg::Entity label;
        label.kind = dwg::EntityKind::Text;
        label.layer = layer;
        label.textStyle = QLatin1String(dwg::NetTextStyle);
        label.anchor = { i * 3.0, i * 2.0 };
        label.height = 2.5;
        label.text = QStringLiteral("J%1 120°∠45°").arg(i + 1);
        drawing.entities.append(label);
    }
    dwg::Entity zone;
    zone.kind = dwg::EntityKind::Polyline2D;
    zone.layer = layer;
    zone.lineType = QLatin1String(dwg::ZoneLineType);
    zone.color = 150;
    // 181 points, not 180, so that both 0 and 180 degrees are included: from (30, 0) to (-30, 0).
    for (int i = 0; i < 181; ++i)
        zone.vertices.append({ 30 * std::cos(i * M_PI / 180), 30 * std::sin(i * M_PI / 180) });
    drawing.entities.append(zone);
    return drawing;
}

void BM_EncodeEmptyNetDrawing(benchmark::State &state)
{
    // Zero planes still leave 38 entities: the frame, 36 ticks and the zone.
    const dwg::Drawing drawing = netDrawing(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(dwg::encodeDrawing(drawing));
}
BENCHMARK(BM_EncodeEmptyNetDrawing)->Unit(benchmark::kMillisecond);

void BM_EncodeEightPlaneDrawing(benchmark::State &state)
{
    const dwg::Drawing drawing = netDrawing(8);
    for (auto _ : state)
        benchmark::DoNotOptimize(dwg::encodeDrawing(drawing));
}
BENCHMARK(BM_EncodeEightPlaneDrawing)->Unit(benchmark::kMillisecond);

void BM_CompressObjectPage(benchmark::State &state)
{
    // left() returns the whole array when it is shorter than 0x7400 bytes, so the throughput below
    // counts page.size() instead of that constant.
    const QByteArray page = dwg::encodeDrawing(netDrawing(8)).left(0x7400);
    for (auto _ : state)
        benchmark::DoNotOptimize(dwg::compressPage(page));
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_CompressObjectPage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
