#pragma once

#include "view/hiddenglyphs.h"

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QVector>

class QPainter;
class QPoint;
class QPointF;
class QString;

// Draws short labels of one font from glyphs shaped once per character,
// with exactly the pixels of QPainter::drawText: laying out every label
// anew costs more than blending its glyphs. A label it cannot compose
// that way (a letter from a fallback font, a kerned pair, right-to-left
// text) is left to the caller. Glyphs that would change no pixel, black on
// black, are left out.
class LabelGlyphs
{
public:
    explicit LabelGlyphs(const QFont &font);

    // Draws `label` with its baseline starting at `at` in the painter's
    // pen, or returns false having drawn nothing.
    bool draw(QPainter *painter, const QPoint &at, const QString &label);

    // How many glyphs were left out so far, as they would have changed no
    // pixel.
    int glyphsLeftOut() const { return m_leftOut; }

private:
    struct Glyph
    {
        quint32 index = 0;
        qreal advance = 0.0;
        bool composable = false;
    };

    const Glyph &glyph(QChar c);
    bool pairComposable(QChar first, QChar second);
    // Keeps in front those of the first `count` glyphs that would change a
    // pixel, and returns how many.
    int keepVisibleGlyphs(const QPainter &painter, const QPoint &at, int count);

    // Until this many labels are drawn, finding hidden glyphs would cost
    // more than it saves: few labels overlap.
    static constexpr int hiddenCheckedAfter = 1000;

    QFont m_font;
    QRawFont m_rawFont;
    HiddenGlyphs m_hidden;
    int m_drawn = 0;
    int m_leftOut = 0;
    QHash<QChar, Glyph> m_glyphs;
    QHash<quint32, bool> m_pairs;
    QVector<quint32> m_indexes;
    QVector<QPointF> m_positions;
};
