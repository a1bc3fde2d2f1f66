#pragma once

#include <QDialog>

namespace Ui {
class CADDialog;
}

// Asks which CAD program receives the drawing, its radius R and text height
// H (percent of R); remembers the three choices in the settings.
class CADDialog : public QDialog
{
    Q_OBJECT

public:
    enum CadProgram : quint8 { AutoCad = 1, GstarCad = 2, ZwCad = 4 };

    explicit CADDialog(QWidget *parent = nullptr);
    ~CADDialog() override;

    quint8 cadProgram() const { return m_cadProgram; }
    int radius() const { return m_radius; }
    int textHeight() const { return m_textHeight; }

private slots:
    void on_buttonBox_accepted();

private:
    Ui::CADDialog *ui;
    quint8 m_cadProgram = AutoCad;
    int m_radius = 50;
    int m_textHeight = 5;
};
