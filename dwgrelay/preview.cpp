#include "preview.h"

#include "sections.h"
#include "textplacement.h"

#include <QColor>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace dwg {

namespace {

    // AutoCAD's thumbnail palette: its model-space background at 0, a 6x6x6
    // colour cube at 10..225 and a grey ramp of 20 steps at 226..245; the
    // other entries are unused and black.
    const QRgb Background = qRgb(33, 40, 48);
    constexpr int CubeStart = 10;
    constexpr int GreyStart = 226;
    constexpr int GreySteps = 20;
    constexpr int CubeStep = 51;

    QRgb paletteColour(int index)
    {
        if (index == 0)
            return Background;
        if (index >= CubeStart && index < GreyStart) {
            const int n = index - CubeStart;
            return qRgb(n / 36 * CubeStep, n / 6 % 6 * CubeStep, n % 6 * CubeStep);
        }
        if (index >= GreyStart && index < GreyStart + GreySteps) {
            const int v = qRound((index - GreyStart) * 255.0 / (GreySteps - 1));
            return qRgb(v, v, v);
        }
        return qRgb(0, 0, 0);
    }

    // The palette entry nearest to a colour: greys on the ramp, all else in
    // the cube.
    int paletteIndex(QRgb colour)
    {
        const int r = qRed(colour), g = qGreen(colour), b = qBlue(colour);
        if (r == g && g == b)
            return GreyStart + qRound(r * (GreySteps - 1) / 255.0);
        const auto level = [](int v) { return qRound(v / double(CubeStep)); };
        return CubeStart + 36 * level(r) + 6 * level(g) + level(b);
    }

    // AutoCAD colour index 1..255 as RGB; 7 is white on a dark background.
    QRgb indexColour(int index)
    {
        static const QRgb named[]
            = { qRgb(255, 0, 0),     qRgb(255, 255, 0),   qRgb(0, 255, 0),
                qRgb(0, 255, 255),   qRgb(0, 0, 255),     qRgb(255, 0, 255),
                qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(192, 192, 192) };
        static const int greys[] = { 51, 80, 105, 130, 190, 255 };
        if (index >= 1 && index <= 9)
            return named[index - 1];
        if (index >= 250 && index <= 255)
            return qRgb(greys[index - 250], greys[index - 250], greys[index - 250]);
        // 10..249: 24 hues 15 degrees apart, each in five values, every
        // second shade at half saturation.
        static const int values[] = { 255, 204, 153, 127, 76 };
        const int shade = index % 10;
        return QColor::fromHsv((index / 10 - 1) * 15, shade % 2 ? 128 : 255, values[shade / 2])
            .rgb();
    }

    class PreviewPainter
    {
    public:
        PreviewPainter(const Drawing &drawing, QImage *image) : m_drawing(drawing), m_painter(image)
        {
            const Extents extents = drawingExtents(drawing);
            const double span
                = std::max(extents.max.x - extents.min.x, extents.max.y - extents.min.y);
            // A small margin keeps the outermost lines inside the picture;
            // a drawing without extent (a lone text) keeps its own scale.
            m_scale = span > 0 ? (image->width() - 2 * Margin) / span : 1.0;
            m_centre = QPointF(extents.min.x + extents.max.x, extents.min.y + extents.max.y) / 2;
            m_half = image->width() / 2.0;
        }

        void draw(const Entity &entity)
        {
            usePen(entityPaletteIndex(entity));
            switch (entity.kind) {
            case EntityKind::Circle:
                m_painter.drawEllipse(pixel(entity.center), entity.radius * m_scale,
                                      entity.radius * m_scale);
                break;
            case EntityKind::Arc: {
                const double r = entity.radius * m_scale;
                const QPointF c = pixel(entity.center);
                // Only the place on the circle counts: a start angle of many
                // turns would not fit the painter's integer sixteenths.
                const double start = std::fmod(entity.startAngle, 2 * M_PI);
                // Counter-clockwise in both: the picture keeps the y axis up.
                double span = std::fmod(entity.endAngle - entity.startAngle, 2 * M_PI);
                if (!std::isfinite(start) || !std::isfinite(span))
                    break;
                if (span <= 0)
                    span += 2 * M_PI;
                m_painter.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r),
                                  qRound(start * 180 / M_PI * 16), qRound(span * 180 / M_PI * 16));
                break;
            }
            case EntityKind::Polyline2D: {
                QPolygonF points;
                points.reserve(entity.vertices.size());
                for (const QPointF &p : entity.vertices)
                    points.append(pixel(p));
                m_painter.drawPolyline(points);
                break;
            }
            case EntityKind::Text: {
                // A bar through the middle of the text, as wide as the text.
                const QPointF along(std::cos(entity.rotation), std::sin(entity.rotation));
                const QPointF up(-along.y(), along.x());
                const QPointF start = textInsertionPoint(entity) + up * (0.5 * entity.height);
                m_painter.drawLine(pixel(start), pixel(start + along * textWidth(entity)));
                break;
            }
            }
        }

    private:
        static constexpr int Margin = 3;

        QPointF pixel(const QPointF &p) const
        {
            return { m_half + (p.x() - m_centre.x()) * m_scale,
                     m_half - (p.y() - m_centre.y()) * m_scale };
        }

        int entityPaletteIndex(const Entity &entity) const
        {
            int index = entity.color;
            if (index == ColorIndexByLayer) {
                const Layer *layer = m_drawing.layer(entity.layer);
                index = layer ? std::abs(layer->color) : 7;
            }
            if (index < 1 || index > 255)
                index = 7;
            return paletteIndex(indexColour(index));
        }

        // Painted without antialiasing, a grey pen of level i leaves exactly
        // i in an 8-bit grey image.
        void usePen(int index)
        {
            if (index == m_penIndex)
                return;
            m_penIndex = index;
            m_painter.setPen(QPen(QColor(index, index, index), 0));
        }

        const Drawing &m_drawing;
        QPainter m_painter;
        double m_scale = 1.0;
        double m_half = 0.0;
        QPointF m_centre;
        int m_penIndex = -1;
    };

} // namespace

QImage previewPixels(const Drawing &drawing)
{
    QImage pixels(PreviewSize, PreviewSize, QImage::Format_Grayscale8);
    pixels.fill(0); // the background
    PreviewPainter painter(drawing, &pixels);
    for (const Entity &entity : drawing.entities)
        painter.draw(entity);
    return pixels;
}

QByteArray previewBitmap(const QImage &pixels)
{
    Q_ASSERT(pixels.format() == QImage::Format_Grayscale8);
    const int width = pixels.width(), height = pixels.height();
    const int stride = (width + 3) / 4 * 4;
    const uint32_t pixelBytes = uint32_t(stride * height);
    QByteArray bmp;
    bmp.reserve(40 + 1024 + int(pixelBytes));
    const auto rl = [&bmp](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp.append(char(v >> (8 * i)));
    };
    const auto rs = [&bmp](uint16_t v) {
        bmp.append(char(v));
        bmp.append(char(v >> 8));
    };
    // Info header as AutoCAD fills it: 1 pixel a metre, all 256 colours used.
    rl(40);
    rl(uint32_t(width));
    rl(uint32_t(height));
    rs(1);
    rs(8);
    rl(0); // no compression
    rl(pixelBytes);
    rl(1);
    rl(1);
    rl(256);
    rl(0);
    for (int i = 0; i < 256; ++i) {
        const QRgb c = paletteColour(i);
        bmp.append(char(qBlue(c)));
        bmp.append(char(qGreen(c)));
        bmp.append(char(qRed(c)));
        bmp.append('\0');
    }
    const int pixelsAt = bmp.size();
    bmp.resize(pixelsAt + int(pixelBytes));
    char *out = bmp.data() + pixelsAt;
    for (int y = height - 1; y >= 0; --y, out += stride) {
        std::memcpy(out, pixels.constScanLine(y), size_t(width));
        std::memset(out + width, 0, size_t(stride - width));
    }
    return bmp;
}

} // namespace dwg
