// The yardstick of the start-up benchmark: an empty Qt Widgets main window
// of the program's default size, measured by the same probe.
#include "app/firstpaintprobe.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1511, 932);
    window.show();
    FirstPaintProbe::armIfRequested(&window);
    return app.exec();
}
