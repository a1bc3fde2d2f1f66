#pragma once

#include "fuzz/fuzztargets.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The libFuzzer side of a target: an offscreen application for fonts and
// images, and an abort on a broken invariant so that the fuzzer reports it.
inline void startFuzzApplication()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = { name, nullptr };
    // Never destroyed: at exit it would outlive the framework's own statics.
    static QGuiApplication *const application = new QGuiApplication(argc, argv);
    Q_UNUSED(application);
}

// Fontconfig keeps its caches to the end of the process.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

inline int runFuzzTarget(QString (*target)(const QByteArray &), const uint8_t *data, size_t size)
{
    const QString broken
        = target(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "broken invariant: %s\n", qPrintable(broken));
        std::abort();
    }
    return 0;
}
