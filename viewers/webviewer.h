#pragma once

#include <QWidget>

// A viewer of a web page or a local HTML file (start page, calculation
// reports). The web engine behind it is large to load and slow to start, so
// it lives in the StrelkWeb library, loaded when the first viewer is made.
class WebViewer : public QWidget
{
public:
    using QWidget::QWidget;

    virtual void navigate(const QString &target) = 0;
    virtual QString pageTitle() const = 0;

    // A new viewer from the StrelkWeb library beside the program (else on
    // the library path), or none when it cannot be loaded.
    static WebViewer *create(QWidget *parent = nullptr);
    static QStringList libraryCandidates();

    // The web engine refuses to start its sandbox as root; call before the
    // application object exists.
    static void prepareWebEngine();
};

// The one entry point of the StrelkWeb library.
using CreateWebViewerFunction = WebViewer *(*)(QWidget *parent);
