#include "viewers/webviewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcWebViewer, "strelk.webviewer", QtWarningMsg)

WebViewer *WebViewer::create(QWidget *parent)
{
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
    // The engine, loaded later, shares its GL contexts with the application's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
