#pragma once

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
// text) is left to the caller.
class LabelGlyphs
{
public:
    explicit LabelGlyphs(const QFont &font);

    // Draws `label` with its baseline starting at `at` in the painter's
    // pen, or returns false having drawn nothing.
    bool draw(QPainter *painter, const QPoint &at, const QString &label);

private:
    struct Glyph
    {
        quint32 index = 0;
        qreal advance = 0.0;
        bool composable = false;
    };

    const Glyph &glyph(QChar c);
    bool pairComposable(QChar first, QChar second);

    QFont m_font;
    QRawFont m_rawFont;
    QHash<QChar, Glyph> m_glyphs;
    QHash<quint32, bool> m_pairs;
    QVector<quint32> m_indexes;
    QVector<QPointF> m_positions;
};
