#pragma once

#include <QHash>
#include <QRawFont>
#include <QRect>

#include <optional>

class QImage;
class QPainter;
class QPointF;

// Tells which glyphs of black text would land only on pixels of an image
// that are black already: drawing them changes no pixel, so they can be
// left out. In a dense net most wedge labels fall on earlier labels, and
// blending their glyphs is most of the picture's cost.
// The pixels a glyph can touch are measured with the render hints and image
// format of the painter first asked about it and kept: use one instance for
// one painter.
class HiddenGlyphs
{
public:
    explicit HiddenGlyphs(const QRawFont &font);

    // Whether the painter draws opaque black text onto an image in a way
    // where black stays black; only then may glyphs be left out.
    static bool applies(const QPainter &painter);

    // Whether the glyph, drawn by `painter` at `devicePosition` (the
    // painter's device coordinates), would change no pixel of the image.
    bool hidden(const QPainter &painter, quint32 glyph, const QPointF &devicePosition);

private:
    // The pixels a glyph may touch, relative to the whole pixel its
    // position falls in, or nothing if they could not be measured.
    const std::optional<QRect> &reach(const QPainter &painter, quint32 glyph, int fractionX,
                                      int fractionY);
    std::optional<QRect> measureReach(const QPainter &painter, quint32 glyph, int fractionX,
                                      int fractionY) const;

    QRawFont m_font;
    bool m_placedOnGrid;
    QHash<quint64, std::optional<QRect>> m_reach;
};
