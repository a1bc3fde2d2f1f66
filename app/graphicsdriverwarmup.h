#ifndef GRAPHICSDRIVERWARMUP_H
#define GRAPHICSDRIVERWARMUP_H

#include <QByteArray>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Loads the OpenGL driver on a worker thread while the main window is built.
//
// Qt makes every top-level widget window able to take GL content (a web
// view may join it later), so showing the first window loads the GL
// driver; with Mesa that means mapping and relocating LLVM, most of the
// time before the first paint. Loaded here first, the driver is already in
// the process when Qt asks for it.
//
// X11 with GLX only, the path Qt takes there unless told otherwise.
class GraphicsDriverWarmUp
{
public:
    // Starts the worker when the application's windows will load a GLX
    // driver, after bringing up what the main window would otherwise load
    // while the worker holds the dynamic loader; null when nothing is to
    // be gained.
    static std::unique_ptr<GraphicsDriverWarmUp> startForApplication();

    // Opens a connection of its own to the X display `displayName` and
    // has GLX set up its driver for it.
    explicit GraphicsDriverWarmUp(const QByteArray &displayName);
    // Releases the connection and waits for the worker.
    ~GraphicsDriverWarmUp();

    GraphicsDriverWarmUp(const GraphicsDriverWarmUp &) = delete;
    GraphicsDriverWarmUp &operator=(const GraphicsDriverWarmUp &) = delete;

    // Waits until the worker has tried; true when GLX answered on the
    // display, which loads its driver.
    bool waitForDriver();
    // The windows hold the driver now: the worker may close its connection.
    void release();

private:
    void loadDriver(const QByteArray &displayName);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_tried = false;
    bool m_loaded = false;
    bool m_released = false;
    std::thread m_worker;
};

#endif // GRAPHICSDRIVERWARMUP_H
