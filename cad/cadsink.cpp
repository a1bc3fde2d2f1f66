/*
 * Describes the fixed frame of the net to whichever CadSink it is given, and formats numbers for
 * the writers. The frame is centred on the origin with east along +x and north along +y, so the
 * loops run over mathematical angles and only the labels are converted to azimuths.
 */
#include "cad/cadsink.h"

#include <QtMath>

#include <charconv>

void drawCompass(CadSink &sink, int radius, double textHeight, bool crossArmUpwards)
{
    const double r = radius;
    sink.circle(QPointF(0, 0), r, 0, 256, 1.0);

    for (int a = 0; a < 360; a += 10) {
        // Ticks grow inwards from the circle: with r = 50 they start at 47.5 on multiples of 30
        // degrees and at 48.75 elsewhere.
        const double inner = a % 30 == 0 ? r - r * 5 / 100 : r - r * 2.5 / 100;
        const double c = std::cos(qDegreesToRadians(double(a)));
        const double s = std::sin(qDegreesToRadians(double(a)));
        sink.line(QPointF(inner * c, inner * s), QPointF(r * c, r * s), 0, 256, 1.0);
    }

    const double arm = r / 10;
    sink.line(QPointF(-arm, 0), QPointF(arm, 0), 0, 256, 1.0);
    if (crossArmUpwards)
        sink.line(QPointF(0, -arm), QPointF(0, arm), 0, 256, 1.0);
    else
        sink.line(QPointF(0, arm), QPointF(0, -arm), 0, 256, 1.0);

    const double letterHeight = 1.2 * textHeight;
    sink.text(QPointF(0, 0), letterHeight, QStringLiteral("O"), 0, 1, 0);
    sink.text(QPointF(r, 0), letterHeight, QStringLiteral("E"), 0, 2, 0);
    sink.text(QPointF(0, r), letterHeight, QStringLiteral("N"), 1, 1, 0);
    sink.text(QPointF(-r, 0), letterHeight, QStringLiteral("W"), 2, 2, 0);
    sink.text(QPointF(0, -r), letterHeight, QStringLiteral("S"), 1, 3, 0);

    // Every 30 degrees except the cardinal points: the azimuth as text,
    // turned so that it reads outwards.
    for (int a = 30; a < 360; a += 30) {
        if (a % 90 == 0)
            continue;
        const double c = std::cos(qDegreesToRadians(double(a)));
        const double s = std::sin(qDegreesToRadians(double(a)));
        // At a = 30 the label reads 60, its azimuth clockwise from north, and is turned by 300
        // degrees.
        sink.text(QPointF(r * c, r * s), textHeight, QString::number((450 - a) % 360), 1, 1,
                  (a + 270) % 360);
    }
}

// The result points into `buffer`, so it is valid only until the buffer is reused or goes away.
QLatin1String cadNumber(double value, char (&buffer)[cadNumberSize])
{
    const auto result
        = std::to_chars(buffer, buffer + cadNumberSize, value, std::chars_format::general, 6);
    return QLatin1String(buffer, int(result.ptr - buffer));
}

QString cadNumber(double value)
{
    char buffer[cadNumberSize];
    // The conversion to QString copies the characters before the local buffer ends.
    return cadNumber(value, buffer);
}
