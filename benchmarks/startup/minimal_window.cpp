// The yardstick of the start-up benchmark: an empty Qt Widgets main window,
// measured by the same probe.
#include "app/firstpaintprobe.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    FirstPaintProbe::armIfRequested(&window);
    return app.exec();
}
