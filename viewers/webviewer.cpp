#include "viewers/webviewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>
#include <QOpenGLContext>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcWebViewer, "strelk.webviewer", QtWarningMsg)

QT_BEGIN_NAMESPACE
// Qt's hook for the context that Qt::AA_ShareOpenGLContexts creates; the web
// engine declares and uses it the same way.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace {
void deleteGlobalShareContext()
{
    delete QOpenGLContext::globalShareContext();
    qt_gl_set_global_share_context(nullptr);
}

// The web engine shares its GL contexts with the application's. Made at
// start, that context costs some 20 ms before the first window, which does
// not draw with GL; the engine's library finds it made here, just before it
// loads.
void shareOpenGLContexts()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
    qAddPostRoutine(deleteGlobalShareContext);
}
} // namespace

WebViewer *WebViewer::create(QWidget *parent)
{
    shareOpenGLContexts();
    QLibrary library;
    for (const QString &candidate : libraryCandidates()) {
        library.setFileName(candidate);
        if (library.load())
            break;
    }
    // The library stays loaded: QLibrary does not unload on destruction.
    const auto createViewer
        = reinterpret_cast<CreateWebViewerFunction>(library.resolve("createWebViewer"));
    if (!createViewer) {
        qCWarning(lcWebViewer) << "no web viewer:" << library.errorString();
        return nullptr;
    }
    return createViewer(parent);
}

QStringList WebViewer::libraryCandidates()
{
    const QString name = QStringLiteral("StrelkWeb");
    return { QDir(QCoreApplication::applicationDirPath()).filePath(name), name };
}

void WebViewer::prepareWebEngine()
{
    // Chromium will not run its sandbox for root; elsewhere it stays on.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
