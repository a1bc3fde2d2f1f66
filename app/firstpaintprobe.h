#pragma once

#include <QObject>
#include <QSet>

class QWidget;

// Reports when a window is first drawn whole, for the start-up benchmark:
// the moment the last of the window, its visible bars and its docks has
// painted itself. It prints "first paint <microseconds since the epoch>"
// and ends the program once the event loop turns again. Armed only when
// STRELK_FIRST_PAINT_PROBE is set.
class FirstPaintProbe : public QObject
{
public:
    static void armIfRequested(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FirstPaintProbe(QWidget *window);
    void report();

    QSet<QObject *> m_unpainted;
    long long m_paintedAt = 0;
};
