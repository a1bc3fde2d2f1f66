#pragma once

#include <QString>
#include <QWidget>

class QPainter;

// Schematic vertical section of the slope for the selected plane or wedge.
class SlopeSketch : public QWidget
{
    Q_OBJECT

public:
    explicit SlopeSketch(QWidget *parent = nullptr);

    void setSketch(double a, double b, double value);
    static QString captionText(double value);

    double faceAngle = 60.0;
    double hatchAngle = 30.0;
    double captionValue = 300.0;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawSection(QPainter &painter, double unit) const;
};
