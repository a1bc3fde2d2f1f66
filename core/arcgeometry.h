#pragma once

#include <QPointF>

// Projection of one record on the unit net (x east, y north).
// The arc runs counter-clockwise from StartAngle over SpanRadius degrees.
struct ArcGeometry
{
    QPointF StartPoint;
    QPointF MidPoint;
    QPointF EndPoint;
    QPointF CenterPoint;
    QPointF PolePoint;
    double CircleRadius = 0.0;
    double StartAngle = 0.0;
    double SpanRadius = 0.0;
};
