#include "core/datacenter.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A document with `count` planes spread over directions and dips so that
// every pair meets in a wedge line.
void fillDocument(DataCenter &data, int count)
{
    data.slope.direction = 135.0;
    data.slope.angle = 62.0;
    data.slope.calculated = false;
    data.baseInfo.Topple = true;
    data.baseInfo.ProjectName = QStringLiteral("基准工程");
    data.planes.clear();
    for (int i = 0; i < count; ++i) {
        StructuralPlane plane;
        plane.id = i + 1;
        plane.direction = std::fmod(i * 137.508, 360.0);
        plane.angle = 5.0 + std::fmod(i * 23.7, 80.0);
        plane.type = Joint + i % 3;
        if (i % 4 == 0)
            plane.notes = QStringLiteral("F%1").arg(i);
        data.planes.append(plane);
    }
    data.computeSlopeGeometry();
    data.computePlaneGeometry();
    data.analysisOff = false;
}

void recalculate(benchmark::State &state)
{
    DataCenter data;
    fillDocument(data, int(state.range(0)));
    for (auto _ : state) {
        data.recalculate();
        benchmark::DoNotOptimize(data.wedges.size());
    }
    state.counters["wedges"] = double(data.wedges.size());
}

QByteArray documentBytes(DataCenter &data)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    data.writeDocument(&buffer);
    return bytes;
}

void writeDocument(benchmark::State &state)
{
    DataCenter data;
    fillDocument(data, int(state.range(0)));
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        data.writeDocument(&buffer);
        benchmark::DoNotOptimize(bytes.size());
    }
    state.counters["bytes"] = double(documentBytes(data).size());
}

void readDocument(benchmark::State &state)
{
    DataCenter original;
    fillDocument(original, int(state.range(0)));
    QByteArray bytes = documentBytes(original);
    DataCenter data;
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        if (!data.readDocument(&buffer))
            state.SkipWithError("document refused");
    }
}

void writeAndReadDocument(benchmark::State &state)
{
    DataCenter original;
    fillDocument(original, int(state.range(0)));
    DataCenter copy;
    for (auto _ : state) {
        QByteArray bytes = documentBytes(original);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        if (!copy.readDocument(&buffer))
            state.SkipWithError("document refused");
    }
}

} // namespace

// 8 planes is the most the dialog allows; 200 planes give 19,900 wedge lines;
// 1000 is the most a document file may carry.
BENCHMARK(recalculate)->Arg(8)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(writeDocument)->Arg(8)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(readDocument)->Arg(8)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(writeAndReadDocument)->Arg(8)->Arg(200)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
