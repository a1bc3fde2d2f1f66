#pragma once

#include <QComboBox>

class QLineEdit;
class QListWidget;

// A compact colour chooser: the closed box shows the chosen colour, the
// popup lists named colours with a swatch each. It reports a pick through
// currentIndexChanged(int) carrying the colour number (a Qt::GlobalColor),
// not a row; the box's own current index never changes.
class ColorCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit ColorCombo(QWidget *parent = nullptr);

    void addColor(int code, const QString &name);
    // Shows `code` without emitting anything.
    void setColor(int code);
    int color() const { return m_code; }

private slots:
    void onClickColorWidget();

private:
    void showColor(int code);

    QLineEdit *m_lineEdit;
    QListWidget *m_listWidget;
    int m_code = 0;
};
