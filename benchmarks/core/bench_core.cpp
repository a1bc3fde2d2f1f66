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

// Reads `bytes` as a document once per iteration.
void readRepeatedly(benchmark::State &state, QByteArray &bytes)
{
    DataCenter data;
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        if (!data.readDocument(&buffer))
            state.SkipWithError("document refused");
    }
}

void readDocument(benchmark::State &state)
{
    DataCenter original;
    fillDocument(original, int(state.range(0)));
    QByteArray bytes = documentBytes(original);
    readRepeatedly(state, bytes);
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

// The costliest document of `size` bytes the reader still takes whole: below
// the root, nesting to the depth limit, each level with as many namespace
// declarations as the attribute limit allows; at the bottom, elements whose
// name and attributes all carry the prefix declared at the root, which the
// parser looks up through every declaration above.
QByteArray documentAtTheLimits(int size)
{
    const int maxAttributes = 32;
    const int levels = 16 - 2; // below DipData, above the elements
    QByteArray head = "<DipData xmlns:p=\"u\">";
    for (int level = 0; level < levels; ++level) {
        head += "<Future";
        for (int i = 0; i < maxAttributes; ++i)
            head += " xmlns:q" + QByteArray::number(i) + "=\"u\"";
        head += ">";
    }
    QByteArray element = "<p:e";
    for (int i = 0; i < maxAttributes; ++i)
        element += " p:a" + QByteArray::number(i) + "=''";
    element += "/>";
    const QByteArray tail = QByteArray("</Future>").repeated(levels) + "</DipData>";
    QByteArray bytes = head;
    while (bytes.size() + element.size() + tail.size() <= size)
        bytes += element;
    return bytes + tail;
}

void readDocumentAtTheLimits(benchmark::State &state)
{
    QByteArray bytes = documentAtTheLimits(int(state.range(0)) * 1024);
    readRepeatedly(state, bytes);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

// 8 planes is the most the dialog allows; 200 planes give 19,900 wedge lines;
// 1000 is the most a document file may carry.
BENCHMARK(recalculate)->Arg(8)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(writeDocument)->Arg(8)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(readDocument)->Arg(8)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(writeAndReadDocument)->Arg(8)->Arg(200)->Unit(benchmark::kMicrosecond);
// In KiB; the reader's work per byte stays the same at any size.
BENCHMARK(readDocumentAtTheLimits)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
