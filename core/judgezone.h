#pragma once

#include <QObject>
#include <QPointF>
#include <QVector>

class QPainter;
class QTextStream;
class QXmlStreamWriter;

// The critical zones of the current criteria on the net. Each point list
// stores the half with u >= 0 of a zone symmetric about its axis.
class JudgeZone : public QObject
{
    Q_OBJECT

public:
    explicit JudgeZone(QObject *parent = nullptr);

    void setModes(bool upperMode, bool bigCircle, bool topple);
    // Takes every mode and zone of `other`; the point lists stay shared.
    void copyShape(const JudgeZone &other);
    void buildCircleSlideZone(double slopeDip, double includedAngle, double frictionAngle);
    void buildPoleSlideZone(double slopeDip, double includedAngle, double frictionAngle);
    void buildCircleToppleZone(double slopeDip, double includedAngle, double frictionAngle);
    void buildPoleToppleZone(double slopeDip, double includedAngle, double frictionAngle);
    void paint(QPainter *painter, double netRadius, double slopeDirection) const;

    // CAD output, written by the CAD writers in cad/.
    int writeZonesDxf(QTextStream &out, int handle, int radius, double slopeDirection) const;
    void writeZonesXml(QXmlStreamWriter &writer, int radius, double slopeDirection) const;

    bool upperMode = true;
    bool bigCircle = true;
    bool topple = false;
    double frictionRadius = 1.0;
    QPointF windowEnd1;
    QPointF windowEnd2;
    QVector<QPointF> poleEnvelope;
    QVector<QPointF> slideZone;
    QVector<QPointF> slideWings;
    QVector<QPointF> toppleZone;
};
