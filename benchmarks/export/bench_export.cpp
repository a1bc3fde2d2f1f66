// The command line's export of one format, for analysed generated documents
// of 8 and 300 planes: reading the document, the analysis, rendering and
// writing the file. Run offscreen; nothing of the user's is touched.
#include "app/batchexport.h"
#include "core/datacenter.h"
#include "generateddocument.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const char *const formats[] = { "report", "png", "svg", "pdf", "dxf", "dwg", "txt" };

void exportFormat(benchmark::State &state, const char *format)
{
    QTemporaryDir folder;
    const QString document = folder.filePath(QStringLiteral("generated.ovy"));
    {
        DataCenter data;
        loadGeneratedPlanes(data, int(state.range(0)), false);
        QFile file(document);
        file.open(QIODevice::WriteOnly | QIODevice::Text);
        data.writeDocument(&file);
    }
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
