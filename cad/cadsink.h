#pragma once

#include <QPointF>
#include <QString>
#include <QVector>

// The receiving end of one drawing: the DXF writer and the XML entity list
// both take the same entities in the same order, so the net is described once
// and each format encodes it. Coordinates are drawing units, y up; angles in
// degrees. `type` 1 marks the slope face, 6 a critical-zone entity.
class CadSink
{
public:
    virtual ~CadSink() = default;

    virtual void arc(QPointF centre, double radius, double startAngle, double endAngle, int type,
                     int colour, double scale)
        = 0;
    virtual void circle(QPointF centre, double radius, int type, int colour, double scale) = 0;
    virtual void line(QPointF from, QPointF to, int type, int colour, double scale) = 0;
    virtual void cross(QPointF centre, int radius) = 0;
    virtual void polyline(const QVector<QPointF> &points, int type, double scale) = 0;
    virtual void text(QPointF position, double height, const QString &string, int horizontal,
                      int vertical, double rotation)
        = 0;
};

// The frame of the net: circle, 36 ticks, centre cross, letters and azimuth
// labels (52 entities). The DXF draws the vertical arm of the centre cross
// downwards, the entity list upwards.
void drawCompass(CadSink &sink, int radius, double textHeight, bool crossArmUpwards);

// printf("%g") with 6 significant digits and a point, whatever the C locale.
QString cadNumber(double value);
// The same, written into `buffer`, for writers that take Latin-1 text.
constexpr int cadNumberSize = 32;
QLatin1String cadNumber(double value, char (&buffer)[cadNumberSize]);
