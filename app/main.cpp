/*
 * Runs the program either as a batch export, which needs no widgets and returns its own exit code,
 * or as the main window. Documents are first offered to a running instance, and what is left is
 * queued in the new window until it has started.
 */
#include "app/batchexport.h"
#include "app/filesizelimit.h"
#include "app/firstpaintprobe.h"
#include "app/fontsubstitutes.h"
#include "app/graphicsdriverwarmup.h"
#include "app/mainwindow.h"
#include "app/qttranslation.h"
#include "app/userfolders.h"
#include "viewers/webviewer.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QTranslator>

int main(int argc, char *argv[])
{
    ignoreFileSizeLimitSignal();
    ignoreRelativeXdgVariables();
    // Decided from the raw arguments, because the platform must be chosen before an application
    // object exists.
    if (BatchExport::isRequested(argc, argv)) {
        BatchExport::chooseHeadlessPlatform();
        QGuiApplication app(argc, argv);
        registerCjkFontSubstitutes();
        return BatchExport().run(app.arguments());
    }
    WebViewer::prepareWebEngine();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Telvora"));
    QCoreApplication::setApplicationName(QStringLiteral("Strelk"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
    prepareUserFolders();

    // The shell starts the program with the documents to open. A running
    // instance takes them over; otherwise this one starts and opens them.
    QStringList documents;
    // Made absolute here, since a running instance may have another working folder.
    for (const QString &argument : app.arguments().mid(1))
        documents << QFileInfo(argument).absoluteFilePath();
    documents = DocumentWindow::offerToRunningInstance(documents);
    // Arguments were given and none is left to open, so this process has nothing to do.
    if (app.arguments().size() > 1 && documents.isEmpty())
        return 0;

    // Loads the GL driver while the window is built; see the class.
    std::unique_ptr<GraphicsDriverWarmUp> driverWarmUp
        = GraphicsDriverWarmUp::startForApplication();

    QTranslator qtTexts;
    installQtChineseTranslation(qtTexts);
    registerCjkFontSubstitutes();
    QApplication::setFont(QFont(QStringLiteral("Microsoft YaHei UI"), 9));

    MainWindow window;
    window.show();
    if (driverWarmUp)
        driverWarmUp->release();
    FirstPaintProbe::armIfRequested(&window);
    window.openAfterStart(documents);
    return app.exec();
}
