/*
 * Shows one or two text fields whose labels and validators depend on which value is being edited.
 * The caller sets fieldGroup, fieldItem and the two value strings, then calls setupFields before
 * showing the dialog. Only OK copies the fields back into firstValue and secondValue; after a
 * cancel both still hold the input.
 */
#include "dialogs/inputdialog.h"
#include "ui_inputdialog.h"

#include "dialogs/inputpatterns.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>

InputDialog::InputDialog(QWidget *parent)
    : QDialog(parent), firstValue(QStringLiteral("0")), secondValue(QStringLiteral("0")),
      ui(new Ui::InputDialog)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(tr("修改数据"));
}

InputDialog::~InputDialog()
{
    delete ui;
}

void InputDialog::setupFields()
{
    const auto validate = [this](QLineEdit *edit, const QRegularExpression &pattern) {
        edit->setValidator(new QRegularExpressionValidator(pattern, edit));
    };
    // In group 2 fieldItem is a plane index and may itself be 1, 2 or 5, so the group has to be
    // tested along with the item.
    const bool attitude = (fieldGroup == 1 && fieldItem == 2) || fieldGroup == 2;
    const bool criterion = fieldGroup == 1 && fieldItem == 5;
    if (attitude) {
        validate(ui->lineEdit1, InputPatterns::dipDirection());
        validate(ui->lineEdit2, InputPatterns::dipAngle());
    } else if (criterion) {
        validate(ui->lineEdit1, InputPatterns::includedAngle());
        validate(ui->lineEdit2, InputPatterns::dipAngle());
    }

    // A name needs one field and gets no validator. Disabling the second field also makes
    // keyPressEvent go from the first straight to OK.
    if (fieldGroup == 1 && fieldItem == 1) {
        ui->labelText1->setText(tr("项目名称"));
        ui->lineEdit1->setText(firstValue);
        ui->labelText2->hide();
        ui->lineEdit2->setEnabled(false);
        ui->lineEdit2->hide();
        return;
    }
    if (criterion) {
        ui->labelText1->setText(tr("倾向与边坡夹角(1-90°)"));
        ui->labelText2->setText(tr("滑动面摩擦角(0-89.9°)"));
    } else {
        ui->labelText1->setText(tr("倾向(0-359.9°)"));
        ui->labelText2->setText(tr("倾角(0-89.9°)"));
    }
    ui->lineEdit1->setText(firstValue);
    ui->lineEdit2->setText(secondValue);
}

void InputDialog::on_buttonBox_accepted()
{
    firstValue = ui->lineEdit1->text();
    secondValue = ui->lineEdit2->text();
    accept();
}

void InputDialog::keyPressEvent(QKeyEvent *event)
{
    // Swallowed, because the base class would reject the dialog on Escape.
    if (event->key() == Qt::Key_Escape)
        return;
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    QWidget *focus = focusWidget();
    QWidget *buttons = ui->buttonBox->button(QDialogButtonBox::Ok);
    // Enter steps from the first field to the second and then to the OK button, where the base
    // class would press the default button at once.
    if (focus == ui->lineEdit1 && ui->lineEdit2->isEnabled()) {
        ui->lineEdit2->setFocus(Qt::TabFocusReason);
        ui->lineEdit2->selectAll();
    } else if (focus == ui->lineEdit1 || focus == ui->lineEdit2) {
        buttons->setFocus(Qt::TabFocusReason);
    }
}
