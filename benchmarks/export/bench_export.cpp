// The command line's export of one format, for analysed generated documents
// of 8 and 300 planes: reading the document, the analysis, rendering and
// writing the file. Run offscreen; nothing of the user's is touched.
//
// The peak memory of each export, up to 1000 planes, is that of the program
// itself run once per format: the "peak/" benchmarks count its largest
// resident set in MiB.
#include "app/batchexport.h"
#include "core/datacenter.h"
#include "generateddocument.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <vector>

extern char **environ;

namespace {

const char *const formats[] = { "report", "png", "svg", "pdf", "dxf", "dwg", "txt" };

QString writeGeneratedDocument(const QTemporaryDir &folder, int planes)
{
    const QString document = folder.filePath(QStringLiteral("generated.ovy"));
    DataCenter data;
    loadGeneratedPlanes(data, planes, false);
    QFile file(document);
    file.open(QIODevice::WriteOnly | QIODevice::Text);
    data.writeDocument(&file);
    return document;
}

// Runs the program to its end; its largest resident set in KiB, or -1 when
// it could not run or failed.
long programPeakMemory(const QStringList &arguments)
{
    std::vector<QByteArray> encoded;
    for (const QString &argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv.front(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    struct rusage usage = {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)
        || WEXITSTATUS(status) != BatchExport::AllWritten)
        return -1;
    return usage.ru_maxrss;
}

void exportPeakMemory(benchmark::State &state, const char *format)
{
    QTemporaryDir folder;
    const QString document = writeGeneratedDocument(folder, int(state.range(0)));
    const QStringList arguments { QStringLiteral(STRELK_PROGRAM),
                                  QStringLiteral("--export"),
                                  QString::fromLatin1(format),
                                  QStringLiteral("--output-dir"),
                                  folder.path(),
                                  document };
    long peak = 0;
    for (auto _ : state) {
        peak = programPeakMemory(arguments);
        if (peak < 0) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    state.counters["peak_MiB"] = double(peak) / 1024;
}

void exportFormat(benchmark::State &state, const char *format)
{
    QTemporaryDir folder;
    const QString document = writeGeneratedDocument(folder, int(state.range(0)));
    const QStringList arguments { QStringLiteral("STRELK"),
                                  QStringLiteral("--export"),
                                  QString::fromLatin1(format),
                                  QStringLiteral("--output-dir"),
                                  folder.path(),
                                  document };
    for (auto _ : state) {
        if (BatchExport().run(arguments) != BatchExport::AllWritten) {
            state.SkipWithError("the export failed");
            break;
        }
    }
}

void registerBenchmarks()
{
    for (const char *format : formats) {
        benchmark::RegisterBenchmark((std::string("export/") + format).c_str(), exportFormat,
                                     format)
            ->Arg(8)
            ->Arg(300)
            ->Unit(benchmark::kMillisecond);
    }
    // One run each: a run of 1000 planes takes up to half a minute.
    for (const char *format : formats) {
        benchmark::RegisterBenchmark((std::string("peak/") + format).c_str(), exportPeakMemory,
                                     format)
            ->Arg(300)
            ->Arg(1000)
            ->ArgName("planes")
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char **argv)
{
    BatchExport::chooseHeadlessPlatform();
    QGuiApplication app(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
