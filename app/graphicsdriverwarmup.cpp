#include "app/graphicsdriverwarmup.h"

#include <QAccessible>
#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>

#ifdef STRELK_HAVE_GLX
// After Qt's headers: Xlib defines macros such as Bool and None.
#include <GL/glx.h>
#include <X11/Xlib.h>
#endif

namespace {

bool windowsLoadGlxDriver()
{
#ifdef STRELK_HAVE_GLX
    if (QGuiApplication::platformName() != QLatin1String("xcb")
        || QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets)
        || qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    const QByteArray integration = qgetenv("QT_XCB_GL_INTEGRATION");
    return integration.isEmpty() || integration == "xcb_glx";
#else
    return false;
#endif
}

// While the worker loads the driver it holds the dynamic loader's lock,
// and every dlopen() and every new thread on the GUI thread waits for it.
// Building the main window loads the image format plugins (for its icons)
// and starts the accessibility bridge's D-Bus thread (with its first tab
// bar); both come first.
void bringUpWhatTheWindowLoads()
{
    QBuffer nothing;
    nothing.open(QIODevice::ReadOnly);
    // With nothing to go by, the reader asks every format plugin.
    QImageReader(&nothing).canRead();
    QAccessible::isActive();
}

} // namespace

std::unique_ptr<GraphicsDriverWarmUp> GraphicsDriverWarmUp::startForApplication()
{
    if (!windowsLoadGlxDriver())
        return nullptr;
    bringUpWhatTheWindowLoads();
    return std::make_unique<GraphicsDriverWarmUp>(qgetenv("DISPLAY"));
}

GraphicsDriverWarmUp::GraphicsDriverWarmUp(const QByteArray &displayName)
{
    m_worker = std::thread([this, displayName] { loadDriver(displayName); });
}

GraphicsDriverWarmUp::~GraphicsDriverWarmUp()
{
    release();
    m_worker.join();
}

bool GraphicsDriverWarmUp::waitForDriver()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_tried; });
    return m_loaded;
}

void GraphicsDriverWarmUp::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
    }
    m_changed.notify_all();
}

void GraphicsDriverWarmUp::loadDriver(const QByteArray &displayName)
{
    bool loaded = false;
#ifdef STRELK_HAVE_GLX
    Display *display = XOpenDisplay(displayName.constData());
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    // Asking a server without GLX would only earn a warning on stderr.
    if (display && XQueryExtension(display, "GLX", &opcode, &firstEvent, &firstError))
        loaded = glXQueryExtensionsString(display, DefaultScreen(display)) != nullptr;
#else
    Q_UNUSED(displayName)
#endif
    std::unique_lock<std::mutex> lock(m_mutex);
    m_tried = true;
    m_loaded = loaded;
    m_changed.notify_all();
    // Closing the connection gives back its hold on the driver; until Qt
    // holds it too, that could unload it again.
    m_changed.wait(lock, [this] { return m_released; });
#ifdef STRELK_HAVE_GLX
    lock.unlock();
    if (display)
        XCloseDisplay(display);
#endif
}
