#pragma once

#include <QComboBox>
#include <QVector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

// A compact colour chooser: the closed box shows the chosen colour, the
// popup lists named colours with a swatch each. It reports a pick through
// currentIndexChanged(int) carrying the colour number (a Qt::GlobalColor),
// not a row; the box's own current index never changes. The rows' widgets
// are made when the popup first opens: the box is seen long before its list.
class ColorCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit ColorCombo(QWidget *parent = nullptr);

    void addColor(int code, const QString &name);
    // Shows `code` without emitting anything.
    void setColor(int code);
    int color() const { return m_code; }
    void showPopup() override;

private slots:
    void onClickColorWidget();

private:
    struct Row
    {
        QListWidgetItem *item;
        int code;
        QString name;
    };

    void showColor(int code);
    // Makes the widgets of the rows that have none yet.
    void makeRowWidgets();
    QWidget *rowWidget(int code, const QString &name);

    QLineEdit *m_lineEdit;
    QListWidget *m_listWidget;
    QVector<Row> m_rowsWithoutWidget;
    int m_code = 0;
};
