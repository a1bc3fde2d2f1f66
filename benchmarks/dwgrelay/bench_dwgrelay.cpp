// writeDwg of an analysed eight-plane document's entity list, through the
// library as the program loads it; and the stages of a copy to ZWCAD for the
// generated documents of 300 and 1000 planes (great circles, full labels):
// the entity list, its parse, the DWG encoding and the whole copy.
#include "benchmarks/view/generateddocument.h"
#include "core/datacenter.h"
#include "dwgrelay/dwgfilewriter.h"
#include "dwgrelay/relay/classcad.h"
#include "tests/dwgrelay/documents.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLibrary>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using WriteDwg = bool (*)(const char16_t *);

WriteDwg resolveWriteDwg()
{
    QLibrary library(QStringLiteral(STRELK_DWGRELAY_LIBRARY));
    return reinterpret_cast<WriteDwg>(library.resolve("writeDwg"));
}

// The list exactly as the program puts it on the clipboard.
QString eightPlaneList(bool bigCircle)
{
    DataCenter data;
    fillEightPlanes(data, bigCircle, 3);
    QTemporaryDir folder;
    // No library beside this program: copyToDwg leaves the list behind.
    data.copyToDwg(folder.filePath(QStringLiteral("unused.dwg")));
    return QGuiApplication::clipboard()->text();
}

void writeDwgEightPlanes(benchmark::State &state)
{
    const WriteDwg writeDwg = resolveWriteDwg();
    if (!writeDwg) {
        state.SkipWithError("cannot load DwgRelay");
        return;
    }
    const QString list = eightPlaneList(state.range(0) != 0);
    QGuiApplication::clipboard()->setText(list);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Strelk_NYjdsF.dwg"));
    for (auto _ : state) {
        if (!writeDwg(reinterpret_cast<const char16_t *>(path.utf16())))
            state.SkipWithError("writeDwg failed");
    }
    state.counters["list_bytes"] = list.toUtf8().size();
}
BENCHMARK(writeDwgEightPlanes)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("greatCircles")
    ->Unit(benchmark::kMillisecond);

void loadLargeDocument(DataCenter &data, int planes)
{
    loadGeneratedPlanes(data, planes, true);
    data.cadRadius = 100;
    data.cadTextHeight = 5;
}

// The text the program hands to the clipboard.
void entityList(benchmark::State &state)
{
    DataCenter data;
    loadLargeDocument(data, int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray list = data.entityList();
        bytes = list.size();
        benchmark::DoNotOptimize(list.constData());
    }
    state.counters["list_bytes"] = double(bytes);
}

void parseEntityList(benchmark::State &state)
{
    DataCenter data;
    loadLargeDocument(data, int(state.range(0)));
    const QByteArray list = data.entityList();
    const ACadLib::ClassCad cad;
    int entities = 0;
    for (auto _ : state) {
        dwg::Drawing drawing;
        cad.InitCaddoc(drawing);
        if (!cad.ParseXml(list, drawing))
            state.SkipWithError("list refused");
        entities = drawing.entities.size();
    }
    state.counters["entities"] = entities;
}

void encodeDrawing(benchmark::State &state)
{
    DataCenter data;
    loadLargeDocument(data, int(state.range(0)));
    const ACadLib::ClassCad cad;
    dwg::Drawing drawing;
    cad.InitCaddoc(drawing);
    if (!cad.ParseXml(data.entityList(), drawing)) {
        state.SkipWithError("list refused");
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = dwg::encodeDrawing(drawing).size();
    state.counters["dwg_bytes"] = double(bytes);
}

// The program's whole copy: list, clipboard, library, file. The library is
// found by its name (LD_LIBRARY_PATH pointing at the build folder).
void copyToDwg(benchmark::State &state)
{
    DataCenter data;
    loadLargeDocument(data, int(state.range(0)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Strelk_NYjdsF.dwg"));
    for (auto _ : state) {
        if (!data.copyToDwg(path))
            state.SkipWithError("copyToDwg failed");
    }
}

void largeDocuments(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(300)->Arg(1000)->ArgName("planes")->Unit(benchmark::kMillisecond);
}
BENCHMARK(entityList)->Apply(largeDocuments);
BENCHMARK(parseEntityList)->Apply(largeDocuments);
BENCHMARK(encodeDrawing)->Apply(largeDocuments);
BENCHMARK(copyToDwg)->Apply(largeDocuments);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
