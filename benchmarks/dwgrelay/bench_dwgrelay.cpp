// writeDwg of an analysed eight-plane document's entity list, through the
// library as the program loads it.
#include "core/datacenter.h"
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
