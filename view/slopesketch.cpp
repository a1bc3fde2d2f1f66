#include "view/slopesketch.h"

#include <QtMath>

SlopeSketch::SlopeSketch(QWidget *parent)
    : QWidget(parent)
{
    QPalette whitePalette = palette();
    whitePalette.setColor(QPalette::Window, Qt::white);
    setPalette(whitePalette);
    setAutoFillBackground(true);
}

void SlopeSketch::setSketch(double a, double b, double value)
{
    faceAngle = qAbs(a);
    hatchAngle = a > 0 ? b : -b;
    captionValue = value;
    update();
}
