#pragma once

#include <QColor>
#include <QPaintDevice>
#include <QRectF>
#include <QString>
#include <QVector>

#include <memory>

class ProbeEngine;

// A paint device that draws nothing and keeps what reached its engine: the
// ellipses with their pen colour, and the first coordinate beyond `limit`
// (in the painter's own coordinates, before its transform).
class PaintProbe : public QPaintDevice
{
public:
    struct Ellipse
    {
        QRectF rect;
        QColor pen;
    };

    explicit PaintProbe(double limit, int side = 400);
    ~PaintProbe() override;

    QPaintEngine *paintEngine() const override;

    const QVector<Ellipse> &ellipses() const;
    // Empty while every finite coordinate stayed within the limit.
    const QString &outOfRange() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<ProbeEngine> engine;
    int side;
};
