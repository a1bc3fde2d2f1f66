#pragma once

#include "core/structuralplane.h"

#include <QDialog>
#include <QList>
#include <QString>

class QTableWidgetItem;

namespace Ui {
class DataDialog;
}

// The base data of one document: project name, slope, sliding criterion,
// toppling switch and the table of structural planes. Works on copies;
// the caller copies them back when the dialog is accepted.
class DataDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DataDialog(QWidget *parent = nullptr);
    ~DataDialog() override;

    void showData();

    QString projectName;
    StructuralPlane slope;
    QList<StructuralPlane> planes;
    double includedAngle = 30.0;
    double frictionAngle = 27.0;
    bool topple = false;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void updataItemData(QTableWidgetItem *item);
    void btnClicked();
    void on_buttonBox_accepted();
    void on_pushDefault_clicked();
    void on_editSlopeDirection_textChanged(const QString &text);
    void on_editSlopeAngle_textChanged(const QString &text);

private:
    void restoreRememberedSize(QWidget *parent);
    void setupValidators();
    void setupPlaneTable();
    void fillPlaneTable();
    void writeCell(int row, int column, const QString &text);
    void addRowButtons(int row);

    Ui::DataDialog *ui;
    bool m_tableConnected = false;
};
