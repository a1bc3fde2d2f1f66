// How long the main window's event loop keeps the user waiting. A 10 ms
// timer probe notes the longest gap between its ticks while a scripted step
// runs and until the window has settled: switching analysis on, switching
// to the document's tab, resizing the window, clicking a tree row, writing
// the report and copying the picture, for a generated document of 8, 300
// and 1000 planes beside an eight-plane one.
// The counters give, per step, the longest wait in milliseconds overall
// and while the command itself ran. Needs a real X server: run-latency.sh.
#include "app/mainwindow.h"
#include "common/modalanswer.h"
#include "generateddocument.h"
#include "view/mdichild.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

class LoopProbe : public QObject
{
public:
    static constexpr qint64 tick = 10;
    // A wait the user does not notice; the window has settled after
    // `quiet` milliseconds without a longer one.
    static constexpr qint64 unnoticed = 50;
    static constexpr qint64 quiet = 700;

    LoopProbe()
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &LoopProbe::ticked);
        m_timer.start(int(tick));
    }

    struct Waits
    {
        qint64 overall = 0;
        qint64 command = 0;
    };

    // Runs `command` from the event loop, as a click would, and the loop
    // until the window has settled.
    Waits measure(const std::function<void()> &command)
    {
        settle();
        m_longest = 0;
        m_commandEnd = -1;
        QTimer::singleShot(0, this, [&] {
            command();
            m_commandEnd = m_clock.elapsed();
            m_longestInCommand = std::max(m_longest, m_commandEnd - m_last);
        });
        while (m_commandEnd < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
        return { m_longest, m_longestInCommand };
    }

    // Counted in ticks only: a paint that blocks the loop past `quiet`
    // must still end in a tick that sees its gap.
    void settle()
    {
        m_quietSince = m_clock.elapsed();
        while (m_last - m_quietSince < quiet)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

private:
    void ticked()
    {
        const qint64 now = m_clock.elapsed();
        const qint64 gap = now - m_last;
        m_longest = std::max(m_longest, gap);
        if (gap > unnoticed)
            m_quietSince = now;
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestInCommand = 0;
    qint64 m_commandEnd = -1;
    qint64 m_quietSince = 0;
};

void count(benchmark::State &state, const char *step, const LoopProbe::Waits &waits)
{
    state.counters[std::string(step)] = double(waits.overall);
    state.counters[std::string(step) + "_command"] = double(waits.command);
}

void scriptedSteps(benchmark::State &state)
{
    QSettings().setValue(QStringLiteral("startpage"), QString());
    const int planes = int(state.range(0));
    for (auto _ : state) {
        LoopProbe probe;
        MainWindow main;
        main.resize(1400, 900);
        main.show();
        auto *area = main.findChild<QMdiArea *>(QStringLiteral("mdiArea"));
        QMdiSubWindow *windows[2] = {};
        for (int i = 0; i < 2; ++i) {
            auto *child = new MdiChild(&main);
            loadGeneratedPlanes(child->document(), i == 0 ? planes : 8, i == 1);
            windows[i] = area->addSubWindow(child);
            windows[i]->showMaximized();
        }
        area->setActiveSubWindow(windows[0]);
        probe.settle();

        count(state, "analysis", probe.measure([&] {
            main.findChild<QAction *>(QStringLiteral("actAnalyse"))->trigger();
        }));
        area->setActiveSubWindow(windows[1]);
        count(state, "switch", probe.measure([&] { area->setActiveSubWindow(windows[0]); }));
        count(state, "resize", probe.measure([&] { main.resize(1200, 800); }));
        count(state, "click", probe.measure([&] {
            // The first structural plane's row, in the shown document's tree.
            auto *tree = main.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
            QTreeWidgetItem *row = tree->topLevelItem(1)->child(0);
            const QRect rect = tree->visualItemRect(row);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
        }));
        QTemporaryDir folder;
        count(state, "report", probe.measure([&] {
            ModalAnswer answer(ModalAnswer::chooseFile(folder.filePath(QStringLiteral("r.html"))));
            QString path;
            qobject_cast<MdiChild *>(windows[0]->widget())->exportReportFile(path);
        }));
        count(state, "picture", probe.measure([&] {
            // Closes the message that the picture was copied, which follows
            // the progress dialog.
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    box->accept();
            });
            closer.start(10);
            main.findChild<QAction *>(QStringLiteral("actPIC"))->trigger();
        }));
        main.showNormal();

        for (QMdiSubWindow *window : windows)
            qobject_cast<MdiChild *>(window->widget())->setWindowModified(false);
    }
}
BENCHMARK(scriptedSteps)->Arg(8)->Arg(300)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fputs("bench_latency measures a real X server's event loop: run it with "
                   "benchmarks/latency/run-latency.sh\n",
                   stderr);
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
