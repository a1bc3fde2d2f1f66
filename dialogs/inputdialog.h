#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class InputDialog;
}

// Two labelled fields for one value pair of a document, opened from the
// result tree: project name, slope attitude, sliding criterion or one
// plane's attitude. Edits strings only; the caller converts them.
class InputDialog : public QDialog
{
    Q_OBJECT

public:
    explicit InputDialog(QWidget *parent = nullptr);
    ~InputDialog() override;

    void setupFields();

    qint16 fieldGroup = 0; // 1 base information, 2 structural plane
    qint16 fieldItem = 0; // group 1: 1 name, 2 slope, 5 criterion; group 2: plane index
    QString firstValue;
    QString secondValue;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_buttonBox_accepted();

private:
    Ui::InputDialog *ui;
};
