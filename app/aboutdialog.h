#pragma once

#include <QDialog>

namespace Ui {
class AboutDialog;
}

// Product name, version and web address. Escape, Return and Enter are
// swallowed: only the title bar's close button closes it.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    static QString webAddress();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::AboutDialog *ui;
};
