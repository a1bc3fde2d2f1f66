#include "core/judgezone.h"

#include "core/stereonetgeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

using Stereonet::angleEpsilon;
using Stereonet::degToRad;
using Stereonet::radToDeg;
using Stereonet::acosDeg;
using Stereonet::atanDeg;
using Stereonet::cosDeg;
using Stereonet::sinDeg;
using Stereonet::tanDeg;

namespace {

// Point at `angle` degrees from the zone axis and `radius` from the centre.
QPointF zonePoint(double radius, double angle)
{
    return QPointF(radius * sinDeg(angle), radius * cosDeg(angle));
}

// Angle from the axis of `point` seen from (0, centreV) on the axis.
double angleSeenFrom(const QPointF &point, double centreV)
{
    return atanDeg(point.x() / (point.y() - centreV));
}

// A document file may carry any number. Included angles drive one-degree
// loops, and beyond 90 degrees a window already covers the whole half net;
// friction angles outside 0..90 would give the friction circle a negative
// radius, which neither the screen nor a CAD program draws.
double boundedAngle(double angle)
{
    return qBound(0.0, angle, 90.0);
}

// Minimum toppling slope dip below which no toppling region is drawn.
constexpr double minToppleSlopeDip = 30.0;

} // namespace

JudgeZone::JudgeZone(QObject *parent) : QObject(parent) { }

void JudgeZone::setModes(bool upper, bool circles, bool judgeTopple)
{
    upperMode = upper;
    bigCircle = circles;
    topple = judgeTopple;
}

void JudgeZone::copyShape(const JudgeZone &other)
{
    setModes(other.upperMode, other.bigCircle, other.topple);
    frictionRadius = other.frictionRadius;
    windowEnd1 = other.windowEnd1;
    windowEnd2 = other.windowEnd2;
    poleEnvelope = other.poleEnvelope;
    slideZone = other.slideZone;
    slideWings = other.slideWings;
    toppleZone = other.toppleZone;
}

void JudgeZone::buildCircleSlideZone(double slopeDip, double includedAngle, double friction)
{
    const double frictionAngle = boundedAngle(friction);
    const double beta = boundedAngle(includedAngle);
    const double frictionR = tanDeg(45.0 - frictionAngle / 2.0);
    frictionRadius = frictionR;
    windowEnd1 = QPointF(sinDeg(beta), -cosDeg(beta));
    windowEnd2 = QPointF(-sinDeg(beta), -cosDeg(beta));
    slideZone.clear();
    slideWings.clear();
    if (frictionAngle > slopeDip - angleEpsilon)
        return;

    // The slope's great circle: through (0, c) and the strike points (+-1, 0).
    const double c = tanDeg(45.0 - slopeDip / 2.0);
    const double e = (c * c + 1.0) / (2.0 * c);
    const double k = c - e;
    auto slopeCirclePoint = [e, k](double t) { return QPointF(e * sinDeg(t), k + e * cosDeg(t)); };

    const double thetaFriction = acosDeg(tanDeg(frictionAngle) / tanDeg(slopeDip));
    const QPointF q = zonePoint(frictionR, thetaFriction);
    const double angleQ = angleSeenFrom(q, k);

    slideZone.append(QPointF(0.0, c));
    if (beta > thetaFriction - angleEpsilon) {
        for (double t = 1.0; t < angleQ; t += 1.0)
            slideZone.append(slopeCirclePoint(t));
        slideZone.append(q);
        for (double n = std::floor(thetaFriction); n >= 1.0; n -= 1.0)
            slideZone.append(zonePoint(frictionR, n));
    } else {
        const QPointF pBeta
            = zonePoint(tanDeg(45.0 - atanDeg(tanDeg(slopeDip) * cosDeg(beta)) / 2.0), beta);
        const QPointF fBeta = zonePoint(frictionR, beta);
        const double anglePBeta = angleSeenFrom(pBeta, k);

        for (double t = 1.0; t < anglePBeta; t += 1.0)
            slideZone.append(slopeCirclePoint(t));
        slideZone.append(pBeta);
        slideZone.append(fBeta);
        for (double n = std::floor(beta); n >= 1.0; n -= 1.0)
            slideZone.append(zonePoint(frictionR, n));

        slideWings.append(pBeta);
        for (double t = std::ceil(anglePBeta); t < angleQ; t += 1.0)
            slideWings.append(slopeCirclePoint(t));
        slideWings.append(q);
        for (double n = std::floor(thetaFriction); n > beta; n -= 1.0)
            slideWings.append(zonePoint(frictionR, n));
        slideWings.append(fBeta);
        slideWings.append(pBeta);
    }
    slideZone.append(QPointF(0.0, frictionR));
}

void JudgeZone::buildPoleSlideZone(double slopeDip, double includedAngle, double friction)
{
    const double frictionAngle = boundedAngle(friction);
    const double beta = boundedAngle(includedAngle);
    const double frictionR = tanDeg(frictionAngle / 2.0);
    frictionRadius = frictionR;
    windowEnd1 = QPointF(sinDeg(beta), cosDeg(beta));
    windowEnd2 = QPointF(-sinDeg(beta), cosDeg(beta));

    // Poles of the planes whose dip equals the slope's apparent dip in their
    // own direction; index i lies at 90 - i degrees from the axis.
    const double tanSlope = tanDeg(slopeDip);
    auto envelopePoint = [tanSlope](double angle) {
        return zonePoint(tanDeg(atanDeg(cosDeg(angle) * tanSlope) / 2.0), angle);
    };
    poleEnvelope.clear();
    poleEnvelope.append(QPointF(0.0, 0.0));
    for (int i = 1; i <= 90; ++i)
        poleEnvelope.append(envelopePoint(90.0 - i));
    auto appendEnvelope = [this](QVector<QPointF> &list, double first, double last) {
        first = std::max(first, 0.0);
        last = std::min(last, 90.0);
        for (double i = first; i <= last; i += 1.0)
            list.append(poleEnvelope.at(int(i)));
    };

    slideZone.clear();
    slideWings.clear();
    if (frictionAngle > slopeDip - angleEpsilon)
        return;

    slideZone.append(QPointF(0.0, frictionR));
    const double thetaFriction = acosDeg(tanDeg(frictionAngle) / tanSlope);
    const QPointF q = zonePoint(frictionR, thetaFriction);
    if (beta > thetaFriction - angleEpsilon) {
        for (double t = 1.0; t < thetaFriction; t += 1.0)
            slideZone.append(zonePoint(frictionR, t));
        slideZone.append(q);
        appendEnvelope(slideZone, std::ceil(90.0 - thetaFriction), 90.0);
    } else {
        const QPointF fBeta = zonePoint(frictionR, beta);
        const QPointF eBeta = envelopePoint(beta);

        for (double t = 1.0; t <= std::floor(beta) - 1.0; t += 1.0)
            slideZone.append(zonePoint(frictionR, t));
        slideZone.append(fBeta);
        slideZone.append(eBeta);
        appendEnvelope(slideZone, std::ceil(90.0 - beta), 90.0);

        slideWings.append(fBeta);
        for (double t = std::ceil(beta); t < thetaFriction; t += 1.0)
            slideWings.append(zonePoint(frictionR, t));
        slideWings.append(q);
        appendEnvelope(slideWings, std::ceil(90.0 - thetaFriction), std::floor(90.0 - beta));
        slideWings.append(eBeta);
        slideWings.append(fBeta);
    }
    slideZone.append(QPointF(0.0, tanDeg(slopeDip / 2.0)));
}

void JudgeZone::buildCircleToppleZone(double slopeDip, double includedAngle, double friction)
{
    const double frictionAngle = boundedAngle(friction);
    toppleZone.clear();
    if (slopeDip < minToppleSlopeDip || !topple || slopeDip - frictionAngle < angleEpsilon)
        return;
    // Beyond 90 degrees the fan would leave the net.
    const double beta = boundedAngle(includedAngle);
    const double minDip = frictionAngle + 90.0 - slopeDip;
    const double tanMinDip = tanDeg(minDip);
    auto dipLinePoint = [tanMinDip](double theta) {
        const double dip = atanDeg(tanMinDip / cosDeg(theta));
        return zonePoint(tanDeg(45.0 - dip / 2.0), theta);
    };

    toppleZone.append(QPointF(0.0, tanDeg(45.0 - minDip / 2.0)));
    for (double theta = 1.0; theta < beta; theta += 1.0)
        toppleZone.append(dipLinePoint(theta));
    toppleZone.append(dipLinePoint(beta));
    toppleZone.append(QPointF(0.0, 0.0));
}

void JudgeZone::buildPoleToppleZone(double slopeDip, double includedAngle, double friction)
{
    const double frictionAngle = boundedAngle(friction);
    toppleZone.clear();
    if (slopeDip < minToppleSlopeDip || !topple || slopeDip - frictionAngle < angleEpsilon)
        return;
    const double beta = boundedAngle(includedAngle);
    const double minDip = frictionAngle + 90.0 - slopeDip;
    const double c = tanDeg(minDip / 2.0);
    toppleZone.append(QPointF(0.0, c));

    const double plunge = atanDeg(tanDeg(90.0 - minDip) * cosDeg(beta));
    const QPointF pBeta = zonePoint(tanDeg(45.0 - plunge / 2.0), beta);
    // The poles lie on the circle through (0, c) and (+-1, 0).
    const double f = (c * c + 1.0) / (2.0 * c);
    const double centreV = c - f;
    const double anglePBeta = angleSeenFrom(pBeta, centreV);
    for (double t = 1.0; t < anglePBeta; t += 1.0)
        toppleZone.append(QPointF(f * sinDeg(t), centreV + f * cosDeg(t)));
    toppleZone.append(pBeta);

    toppleZone.append(zonePoint(1.0, beta));
    for (double n = std::floor(beta); n >= 1.0; n -= 1.0)
        toppleZone.append(zonePoint(1.0, n));
    toppleZone.append(QPointF(0.0, 1.0));
}

namespace {

// A stored half zone on the painter: vSign maps the zone frame's v onto y.
QPointF toPainter(const QPointF &p, double netRadius, double uSign, double vSign)
{
    return QPointF(uSign * netRadius * p.x(), vSign * netRadius * p.y());
}

// The stored half in order, then its mirror image in reverse order.
QPainterPath closedZonePath(const QVector<QPointF> &half, double netRadius, double vSign)
{
    QPainterPath path;
    path.moveTo(toPainter(half.first(), netRadius, 1.0, vSign));
    for (int i = 1; i < half.size(); ++i)
        path.lineTo(toPainter(half.at(i), netRadius, 1.0, vSign));
    for (int i = half.size() - 1; i >= 0; --i)
        path.lineTo(toPainter(half.at(i), netRadius, -1.0, vSign));
    path.closeSubpath();
    return path;
}

// The stored half and its mirror image as two paths, each in stored order.
QPainterPath mirroredPaths(const QVector<QPointF> &half, double netRadius, double vSign)
{
    QPainterPath path;
    for (double uSign : { 1.0, -1.0 }) {
        path.moveTo(toPainter(half.first(), netRadius, uSign, vSign));
        for (int i = 1; i < half.size(); ++i)
            path.lineTo(toPainter(half.at(i), netRadius, uSign, vSign));
    }
    return path;
}

} // namespace

void JudgeZone::paint(QPainter *painter, double netRadius, double slopeDirection) const
{
    const QColor zoneColor(36, 161, 254, 255);
    auto fill = [&zoneColor](int alpha) {
        QColor color = zoneColor;
        color.setAlpha(alpha);
        return QBrush(color);
    };

    painter->save();
    painter->rotate(upperMode ? slopeDirection : slopeDirection + 180.0);
    QPen pen(zoneColor);
    pen.setWidth(2);
    pen.setStyle(Qt::DashLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);

    // phi = 0 makes the great-circle friction circle the primitive and the
    // pole friction circle a point.
    const bool showFriction = bigCircle ? frictionRadius < 0.99999 : frictionRadius > 1e-5;
    if (showFriction)
        painter->drawEllipse(QPointF(0.0, 0.0), netRadius * frictionRadius,
                             netRadius * frictionRadius);

    if (std::fabs(windowEnd1.y()) > 1e-5) {
        for (const QPointF &end : { windowEnd1, windowEnd2 })
            painter->drawLine(QPoint(0, 0),
                              QPoint(int(netRadius * end.x()), int(-netRadius * end.y())));
    }

    // Sliding lists lie on the +y side of the rotated painter with great
    // circles and on the -y side with poles; toppling on the other side.
    const double slideSign = bigCircle ? 1.0 : -1.0;
    if (!bigCircle && poleEnvelope.size() >= 2) {
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(mirroredPaths(poleEnvelope, netRadius, slideSign));
    }
    if (slideZone.size() >= 2) {
        painter->setBrush(fill(100));
        painter->drawPath(closedZonePath(slideZone, netRadius, slideSign));
    }
    if (slideWings.size() >= 2) {
        painter->setBrush(fill(50));
        painter->drawPath(mirroredPaths(slideWings, netRadius, slideSign));
    }
    if (toppleZone.size() >= 2) {
        painter->setBrush(fill(100));
        painter->drawPath(closedZonePath(toppleZone, netRadius, -slideSign));
    }
    painter->restore();
}
