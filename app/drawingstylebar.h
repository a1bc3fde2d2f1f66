#pragma once

#include <QWidget>

class ColorCombo;
class QHBoxLayout;

// The status-bar editor of the drawing style: the label font size and
// the colours of joints, bedding planes and faults. Each edit goes
// straight into DrawingStyle::current() and is announced by styleChanged.
class DrawingStyleBar : public QWidget
{
    Q_OBJECT

public:
    explicit DrawingStyleBar(QWidget *parent = nullptr);

signals:
    void styleChanged();

private:
    void addLabel(const QString &text);
    ColorCombo *addColorCombo(const QString &label, const char *name, int color);

    QHBoxLayout *m_layout;
};
