#include "view/labelglyphs.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <QTextLayout>

namespace {
QList<QGlyphRun> shaped(const QString &text, const QFont &font, qreal *firstAdvance = nullptr)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (firstAdvance)
        *firstAdvance = line.cursorToX(1);
    return layout.glyphRuns();
}

// Letters that a left-to-right line keeps in their order, whatever their
// neighbours.
bool keepsOrder(QChar c)
{
    switch (c.direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirON:
        return !c.isSurrogate();
    default:
        return false;
    }
}
} // namespace

LabelGlyphs::LabelGlyphs(const QFont &font)
    : m_font(font), m_rawFont(QRawFont::fromFont(font)), m_hidden(m_rawFont)
{
}

const LabelGlyphs::Glyph &LabelGlyphs::glyph(QChar c)
{
    const auto known = m_glyphs.constFind(c);
    if (known != m_glyphs.constEnd())
        return *known;
    Glyph glyph;
    if (keepsOrder(c)) {
        const QList<QGlyphRun> runs = shaped(QString(c), m_font, &glyph.advance);
        if (runs.size() == 1 && runs.first().rawFont() == m_rawFont
            && runs.first().glyphIndexes().size() == 1
            && runs.first().positions().first().x() == 0.0) {
            glyph.index = runs.first().glyphIndexes().first();
            glyph.composable = true;
        }
    }
    return *m_glyphs.insert(c, glyph);
}

// Shaping a pair may kern it or join it into another glyph; such a pair
// is drawn as a whole text.
bool LabelGlyphs::pairComposable(QChar first, QChar second)
{
    const quint32 key = quint32(first.unicode()) << 16 | second.unicode();
    const auto known = m_pairs.constFind(key);
    if (known != m_pairs.constEnd())
        return *known;
    const Glyph &one = glyph(first);
    const Glyph &two = glyph(second);
    const QList<QGlyphRun> runs = shaped(QString(first) + second, m_font);
    bool composable = false;
    if (runs.size() == 1 && runs.first().rawFont() == m_rawFont) {
        const QVector<quint32> indexes = runs.first().glyphIndexes();
        const QVector<QPointF> positions = runs.first().positions();
        composable = indexes.size() == 2 && indexes.at(0) == one.index && indexes.at(1) == two.index
            && positions.at(0).x() == 0.0 && positions.at(1).x() == one.advance
            && positions.at(1).y() == positions.at(0).y();
    }
    return *m_pairs.insert(key, composable);
}

bool LabelGlyphs::draw(QPainter *painter, const QPoint &at, const QString &label)
{
    const int count = label.size();
    m_indexes.resize(count);
    m_positions.resize(count);
    qreal x = 0.0;
    for (int i = 0; i < count; ++i) {
        const Glyph &letter = glyph(label.at(i));
        if (!letter.composable || (i > 0 && !pairComposable(label.at(i - 1), label.at(i))))
            return false;
        m_indexes[i] = letter.index;
        m_positions[i] = QPointF(x, 0.0);
        x += letter.advance;
    }
    const int shown = ++m_drawn > hiddenCheckedAfter && HiddenGlyphs::applies(*painter)
        ? keepVisibleGlyphs(*painter, at, count)
        : count;
    if (shown == 0)
        return true;
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    run.setRawData(m_indexes.constData(), m_positions.constData(), shown);
    painter->drawGlyphRun(at, run);
    return true;
}

// Each glyph is blended on its own, so leaving out one that changes no
// pixel leaves the others' pixels as they were. Whether a glyph is hidden
// is judged before any glyph of the label is drawn: a black glyph only
// darkens what it covers, so what was black stays black.
int LabelGlyphs::keepVisibleGlyphs(const QPainter &painter, const QPoint &at, int count)
{
    const QTransform &device = painter.deviceTransform();
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        // As QPainter::drawGlyphRun places each glyph on the device.
        const QPointF position = device.map(QPointF(at) + m_positions.at(i));
        if (m_hidden.hidden(painter, m_indexes.at(i), position))
            continue;
        m_indexes[kept] = m_indexes.at(i);
        m_positions[kept] = m_positions.at(i);
        ++kept;
    }
    m_leftOut += count - kept;
    return kept;
}
