/*
 * Times the first complete paint of a window by filtering the events of the window and its direct
 * child bars and docks. The constructor collects the parts that will show, and eventFilter()
 * strikes each off at its first paint. The part that empties the set is painted on the spot, then
 * the clock is read and report() is queued.
 */
#include "app/firstpaintprobe.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <ctime>

void FirstPaintProbe::armIfRequested(QWidget *window)
{
    if (!qEnvironmentVariableIsEmpty("STRELK_FIRST_PAINT_PROBE"))
        new FirstPaintProbe(window);
}

FirstPaintProbe::FirstPaintProbe(QWidget *window) : QObject(window)
{
    QList<QWidget *> parts { window };
    for (QWidget *child : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<QMenuBar *>(child) || qobject_cast<QToolBar *>(child)
            || qobject_cast<QDockWidget *>(child) || qobject_cast<QStatusBar *>(child))
            parts << child;
    }
    for (QWidget *part : parts) {
        // A hidden bar would get no paint event and hold the report back.
        if (!part->isVisibleTo(window) && part != window)
            continue;
        m_unpainted.insert(part);
        part->installEventFilter(this);
    }
}

bool FirstPaintProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint || !m_unpainted.remove(watched))
        return false;
    // Removed first, so that the event sent again below does not come back here.
    watched->removeEventFilter(this);
    if (!m_unpainted.isEmpty())
        return false;
    // The last part paints here, so that the time is taken after it.
    QCoreApplication::sendEvent(watched, event);
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    m_paintedAt = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    QTimer::singleShot(0, this, &FirstPaintProbe::report);
    return true;
}

void FirstPaintProbe::report()
{
    std::printf("first paint %lld\n", m_paintedAt);
    std::fflush(stdout);
    QCoreApplication::exit(0);
}
