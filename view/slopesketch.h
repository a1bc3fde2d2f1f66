#pragma once

#include <QWidget>

// Schematic vertical section of the slope for the selected plane or wedge.
class SlopeSketch : public QWidget
{
    Q_OBJECT

public:
    explicit SlopeSketch(QWidget *parent = nullptr);

    void setSketch(double a, double b, double value);

    double faceAngle = 60.0;
    double hatchAngle = 30.0;
    double captionValue = 300.0;
};
