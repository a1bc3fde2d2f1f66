/*
 * Wraps a web engine view in a window that loads pages, saves them as PDF and refuses drops. The
 * context menu leads to a file name question, then to printing, whose result comes back later
 * through pdfSaved, where a failure is shown to the user. An event filter on the view and all its
 * descendants stops drag and drop before they see it.
 */
#include "viewers/myweb.h"
#include "ui_myweb.h"

#include "view/filechoice.h"
#include "view/savename.h"
#include "viewers/quietwebpage.h"

#include <QChildEvent>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>
#include <QWebEnginePage>

MyWeb::MyWeb(QWidget *parent) : WebViewer(parent), ui(new Ui::MyWeb)
{
    ui->setupUi(this);
    // Closing destroys the object, so it must be created with new and not used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette whitePalette = palette();
    whitePalette.setColor(QPalette::Window, Qt::white);
    setPalette(whitePalette);
    setAutoFillBackground(true);
    setWindowTitle(tr("起始页"));
    // The page is replaced before the connections below, which would otherwise stay with the old
    // page.
    ui->webView->setPage(new QuietWebPage(ui->webView));
    ignoreDropsOn(ui->webView);
    // The engine's own menu, with saving as PDF added to it.
    ui->webView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->webView, &QWidget::customContextMenuRequested, this, &MyWeb::showContextMenu);
    connect(ui->webView->page(), &QWebEnginePage::pdfPrintingFinished, this, &MyWeb::pdfSaved);
    connect(this, &MyWeb::pdfSaved, this, [this](const QString &path, bool success) {
        if (!success)
            QMessageBox::warning(this, tr("岚石赤平投影"),
                                 tr("无法写入文件%1").arg(QDir::toNativeSeparators(path)));
    });
}

void MyWeb::showContextMenu(const QPoint &position)
{
    // The engine gives no menu when it has no context for the request.
    QMenu *menu = ui->webView->page()->createStandardContextMenu();
    // Without an engine menu, a new one holds just the PDF entry.
    if (menu)
        menu->addSeparator();
    else
        menu = new QMenu(this);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("另存为PDF…"), this, &MyWeb::askPdfFileName);
    menu->popup(ui->webView->mapToGlobal(position));
}

void MyWeb::askPdfFileName()
{
    const QString answer = QFileDialog::getSaveFileName(
        this, tr("另存为PDF"), QDir(dialogStartFolder()).filePath(windowTitle()),
        tr("PDF 文档(*.pdf)"));
    // An empty path means the user cancelled or declined to replace a file.
    const QString path = completedSaveName(this, answer, { QStringLiteral(".pdf") });
    if (!path.isEmpty())
        saveAsPdf(path);
}

void MyWeb::saveAsPdf(const QString &path)
{
    // Returns before the file is written; success or failure is known only when pdfSaved arrives.
    ui->webView->page()->printToPdf(path);
}

MyWeb::~MyWeb()
{
    delete ui;
}

void MyWeb::navigate(const QString &target)
{
    ui->webView->load(targetUrl(target));
}

QUrl MyWeb::targetUrl(const QString &target)
{
    return QUrl::fromUserInput(target, QDir::currentPath(), QUrl::AssumeLocalFile);
}

QString MyWeb::pageTitle() const
{
    return ui->webView->title();
}

// The view hands drops to a child widget it creates later, so every child
// gets the filter as it appears.
void MyWeb::ignoreDropsOn(QObject *object)
{
    object->installEventFilter(this);
    // Covers children that already exist, at every depth; later ones are caught by ChildAdded.
    for (QObject *child : object->children())
        ignoreDropsOn(child);
}

bool MyWeb::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // The child may still be under construction here, so it is used only as a QObject.
        ignoreDropsOn(static_cast<QChildEvent *>(event)->child());
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        event->ignore();
        // Returning true ends the handling here, so the watched widget never receives the drag or
        // drop.
        return true;
    default:
        return WebViewer::eventFilter(watched, event);
    }
}

// C linkage keeps the exported name unmangled, so it can be looked up by name at run time.
extern "C" Q_DECL_EXPORT WebViewer *createWebViewer(QWidget *parent)
{
    return new MyWeb(parent);
}
