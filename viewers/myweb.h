#pragma once

#include "viewers/webviewer.h"

namespace Ui {
class MyWeb;
}

class QUrl;

// Shows a web page or a local HTML file (start page, calculation reports)
// in an embedded web view that opens no dialogs and ignores dropped files.
class MyWeb : public WebViewer
{
    Q_OBJECT

public:
    explicit MyWeb(QWidget *parent = nullptr);
    ~MyWeb() override;

    void navigate(const QString &target) override;
    QString pageTitle() const override;

    static QUrl targetUrl(const QString &target);

    // Has the web engine print what the view shows into a PDF file at
    // `path`; pdfSaved reports the outcome.
    void saveAsPdf(const QString &path);

signals:
    void pdfSaved(const QString &path, bool success);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showContextMenu(const QPoint &position);
    void askPdfFileName();
    void ignoreDropsOn(QObject *object);

    Ui::MyWeb *ui;
};
