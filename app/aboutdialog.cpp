/*
 * Puts one web address into the generated form as both link target and visible text, and
 * intercepts the keys that QDialog would act on.
 */
#include "app/aboutdialog.h"
#include "ui_aboutdialog.h"

#include <QKeyEvent>

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->labWeb->setOpenExternalLinks(true);
    ui->labWeb->setText(tr("<a href=\"%1\">网址：%1</a>").arg(webAddress()));
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

QString AboutDialog::webAddress()
{
    return QStringLiteral("https://strelk.telvora.example/");
}

void AboutDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // QDialog would reject on Escape and click a default button on Return or Enter; returning
        // without forwarding prevents both.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
