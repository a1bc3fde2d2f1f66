#include "view/hiddenglyphs.h"

#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
constexpr QRgb opaqueBlack = 0xff000000;

// Positions beyond this are left to the painter: their fixed-point form
// would overflow.
constexpr double positionLimit = 1.0e6;

// Qt fills glyphs of 64 pixels and more as outlines at their exact position
// rather than placing them from the grid; those, and some below them for
// room, are never left out.
constexpr double largestGridGlyph = 48.0;

// Glyphs are placed on a grid of 1/64 pixel, the position truncated to it.
struct GridPosition
{
    int pixel;
    int fraction;
};

GridPosition onGrid(double coordinate)
{
    const int fixed = int(coordinate * 64.0);
    const int pixel = fixed >= 0 ? fixed / 64 : -((63 - fixed) / 64);
    return { pixel, fixed - 64 * pixel };
}

// One test a row rather than a branch a pixel: most rows of a hidden glyph
// are scanned to the end.
bool rowBlack(const QRgb *line, int left, int right)
{
#ifdef __SSE2__
    // Four pixels at a time, the last four overlapping the ones before.
    if (right - left >= 3) {
        const __m128i black = _mm_set1_epi32(int(opaqueBlack));
        const auto load = [line](int column) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + column));
        };
        __m128i differences = _mm_xor_si128(load(right - 3), black);
        for (int column = left; column < right - 3; column += 4)
            differences = _mm_or_si128(differences, _mm_xor_si128(load(column), black));
        return _mm_movemask_epi8(_mm_cmpeq_epi32(differences, _mm_setzero_si128())) == 0xffff;
    }
#endif
    QRgb difference = 0;
    for (int column = left; column <= right; ++column)
        difference |= line[column] ^ opaqueBlack;
    return difference == 0;
}

// Whether every pixel of the rows and columns, inside the image, is black.
bool allBlack(const QImage &image, int left, int top, int right, int bottom)
{
    left = qMax(left, 0);
    top = qMax(top, 0);
    right = qMin(right, image.width() - 1);
    bottom = qMin(bottom, image.height() - 1);
    const uchar *bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    for (int row = top; row <= bottom; ++row) {
        if (!rowBlack(reinterpret_cast<const QRgb *>(bits + row * stride), left, right))
            return false;
    }
    return true;
}
} // namespace

HiddenGlyphs::HiddenGlyphs(const QRawFont &font)
    : m_font(font), m_placedOnGrid(font.pixelSize() <= largestGridGlyph)
{
}

bool HiddenGlyphs::applies(const QPainter &painter)
{
    if (!painter.isActive() || !painter.paintEngine()
        || painter.paintEngine()->type() != QPaintEngine::Raster
        || painter.device()->devType() != QInternal::Image)
        return false;
    const auto *image = static_cast<const QImage *>(painter.device());
    switch (image->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        return false;
    }
    const QPen &pen = painter.pen();
    return painter.deviceTransform().type() <= QTransform::TxTranslate
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver
        && painter.opacity() == 1.0 && pen.brush().style() == Qt::SolidPattern
        && pen.color().rgba() == opaqueBlack;
}

bool HiddenGlyphs::hidden(const QPainter &painter, quint32 glyph, const QPointF &devicePosition)
{
    if (!m_placedOnGrid
        || !(std::abs(devicePosition.x()) < positionLimit
             && std::abs(devicePosition.y()) < positionLimit))
        return false;
    const GridPosition x = onGrid(devicePosition.x());
    const GridPosition y = onGrid(devicePosition.y());
    const std::optional<QRect> &reach = this->reach(painter, glyph, x.fraction, y.fraction);
    if (!reach)
        return false;
    return allBlack(*static_cast<const QImage *>(painter.device()), reach->left() + x.pixel,
                    reach->top() + y.pixel, reach->right() + x.pixel, reach->bottom() + y.pixel);
}

const std::optional<QRect> &HiddenGlyphs::reach(const QPainter &painter, quint32 glyph,
                                                int fractionX, int fractionY)
{
    const quint64 key = quint64(glyph) << 12 | quint64(fractionX) << 6 | quint64(fractionY);
    const auto known = m_reach.constFind(key);
    if (known != m_reach.constEnd())
        return *known;
    return *m_reach.insert(key, measureReach(painter, glyph, fractionX, fractionY));
}

// Draws the glyph as the painter would, black on white and white on black:
// a pixel it covers at all changes on one of them at least, whatever the
// blending. The painter places a glyph by its position on the grid alone,
// so the pixels measured at one fraction hold wherever it falls.
std::optional<QRect> HiddenGlyphs::measureReach(const QPainter &painter, quint32 glyph,
                                                int fractionX, int fractionY) const
{
    constexpr int margin = 8;
    constexpr int largestExtent = 256;
    const QRectF bounds = m_font.boundingRect(glyph);
    const double farthest = qMax(qMax(std::abs(bounds.left()), std::abs(bounds.right())),
                                 qMax(std::abs(bounds.top()), std::abs(bounds.bottom())));
    if (!(qMax(farthest, m_font.pixelSize()) < largestExtent))
        return std::nullopt;
    const int extent = int(std::ceil(qMax(farthest, m_font.pixelSize()))) + margin;
    const int side = 2 * extent + 1;
    const auto format = static_cast<const QImage *>(painter.device())->format();
    const QPointF origin(0.0, 0.0);
    QGlyphRun run;
    run.setRawFont(m_font);
    run.setRawData(&glyph, &origin, 1);

    QRect changed;
    for (const bool onWhite : { true, false }) {
        const QRgb background = onWhite ? QRgb(0xffffffff) : opaqueBlack;
        QImage scratch(side, side, format);
        if (scratch.isNull())
            return std::nullopt;
        scratch.fill(background);
        QPainter scratchPainter(&scratch);
        scratchPainter.setRenderHints(painter.renderHints());
        scratchPainter.setPen(onWhite ? Qt::black : Qt::white);
        scratchPainter.drawGlyphRun(QPointF(extent + fractionX / 64.0, extent + fractionY / 64.0),
                                    run);
        scratchPainter.end();
        for (int row = 0; row < side; ++row) {
            const auto *line = reinterpret_cast<const QRgb *>(scratch.constScanLine(row));
            for (int column = 0; column < side; ++column) {
                if (line[column] != background)
                    changed |= QRect(column, row, 1, 1);
            }
        }
    }
    // A glyph that showed nothing is drawn as usual: it may still show on
    // other pixels.
    if (changed.isEmpty() || changed.left() == 0 || changed.top() == 0
        || changed.right() == side - 1 || changed.bottom() == side - 1)
        return std::nullopt;
    return changed.translated(-extent, -extent);
}
