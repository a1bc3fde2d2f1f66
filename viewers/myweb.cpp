#include "viewers/myweb.h"
#include "ui_myweb.h"

#include "viewers/quietwebpage.h"

#include <QChildEvent>
#include <QDir>
#include <QUrl>

MyWeb::MyWeb(QWidget *parent)
    : WebViewer(parent)
    , ui(new Ui::MyWeb)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette whitePalette = palette();
    whitePalette.setColor(QPalette::Window, Qt::white);
    setPalette(whitePalette);
    setAutoFillBackground(true);
    setWindowTitle(tr("起始页"));
    ui->webView->setPage(new QuietWebPage(ui->webView));
    ignoreDropsOn(ui->webView);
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
    for (QObject *child : object->children())
        ignoreDropsOn(child);
}

bool MyWeb::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        ignoreDropsOn(static_cast<QChildEvent *>(event)->child());
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        event->ignore();
        return true;
    default:
        return WebViewer::eventFilter(watched, event);
    }
}

extern "C" Q_DECL_EXPORT WebViewer *createWebViewer(QWidget *parent)
{
    return new MyWeb(parent);
}
