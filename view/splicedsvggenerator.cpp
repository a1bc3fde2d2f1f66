#include "view/splicedsvggenerator.h"

#include <QBuffer>
#include <QPaintEngine>
#include <QPainterPath>

// Qt's SVG engine writes the header, the gradients' <defs>, then the body,
// where every change of state closes the group of the last one with
// "</g>\n\n" and opens a group that repeats the whole state. A segment started
// at a change of state therefore holds a part of the body that needs only the
// state group's closing and the blank line between them.
class SplicedSvgEngine : public QPaintEngine
{
public:
    SplicedSvgEngine(const QSvgGenerator &settings, int segmentElements);

    bool begin(QPaintDevice *device) override;
    bool end() override;
    void updateState(const QPaintEngineState &state) override;
    Type type() const override { return QPaintEngine::SVG; }

    void drawRects(const QRect *rects, int rectCount) override;
    void drawRects(const QRectF *rects, int rectCount) override;
    void drawLines(const QLine *lines, int lineCount) override;
    void drawLines(const QLineF *lines, int lineCount) override;
    void drawEllipse(const QRectF &r) override;
    void drawEllipse(const QRect &r) override;
    void drawPath(const QPainterPath &path) override;
    void drawPoints(const QPointF *points, int pointCount) override;
    void drawPoints(const QPoint *points, int pointCount) override;
    void drawPolygon(const QPointF *points, int pointCount, PolygonDrawMode mode) override;
    void drawPolygon(const QPoint *points, int pointCount, PolygonDrawMode mode) override;
    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override;
    void drawTextItem(const QPointF &p, const QTextItem &textItem) override;
    void drawTiledPixmap(const QRectF &r, const QPixmap &pixmap, const QPointF &s) override;
    void drawImage(const QRectF &r, const QImage &pm, const QRectF &sr,
                   Qt::ImageConversionFlags flags) override;

    bool failed() const { return m_failed; }

private:
    // Counts a forwarded call while it runs: Qt's fallbacks paint through the
    // painter again, and those calls must reach the same segment.
    class Forward
    {
    public:
        Forward(SplicedSvgEngine *engine, int elements);
        ~Forward();
        // False after a failure: nothing more is painted, the output is dropped.
        explicit operator bool() const { return m_inner; }
        QPaintEngine *operator->() const { return m_inner; }

    private:
        SplicedSvgEngine *m_engine;
        QPaintEngine *m_inner;
    };

    void configure(QSvgGenerator *generator);
    void startSegment();
    void finishSegment(bool last);
    void fail();

    const QSvgGenerator &m_settings;
    const int m_segmentElements;
    std::unique_ptr<QSvgGenerator> m_segment;
    QBuffer m_buffer;
    QByteArray m_prefix;
    QIODevice *m_output = nullptr;
    int m_elements = 0;
    int m_depth = 0;
    bool m_segmentHasState = false;
    bool m_firstSegment = true;
    bool m_failed = false;
};

namespace {
// What closes the defaults' group and the document, after the last state's group.
const QByteArray documentEnd = QByteArrayLiteral("</g>\n</svg>\n");
const QByteArray stateGroupEnd = QByteArrayLiteral("</g>\n");
const QByteArray stateGroupStart = QByteArrayLiteral("<g ");

// A generator's engine, which QSvgGenerator keeps to painters.
QPaintEngine *engineOf(const QPaintDevice &device)
{
    return device.paintEngine();
}

// The features of Qt's SVG engine, read bit by bit from one.
QPaintEngine::PaintEngineFeatures svgFeatures()
{
    QSvgGenerator probe;
    QPaintEngine::PaintEngineFeatures features;
    for (int bit = 0; bit < 32; ++bit) {
        const auto feature = QPaintEngine::PaintEngineFeature(1u << bit);
        if (engineOf(probe)->hasFeature(feature))
            features |= feature;
    }
    return features;
}
} // namespace

SplicedSvgEngine::SplicedSvgEngine(const QSvgGenerator &settings, int segmentElements)
    : QPaintEngine(svgFeatures()), m_settings(settings), m_segmentElements(segmentElements)
{
}

void SplicedSvgEngine::configure(QSvgGenerator *generator)
{
    generator->setSize(m_settings.size());
    generator->setViewBox(m_settings.viewBoxF());
    generator->setResolution(m_settings.resolution());
    generator->setTitle(m_settings.title());
    generator->setDescription(m_settings.description());
    generator->setOutputDevice(&m_buffer);
}

bool SplicedSvgEngine::begin(QPaintDevice *)
{
    // Nothing written is a failure too.
    m_failed = true;
    m_output = m_settings.outputDevice();
    if (!m_output || !(m_output->isOpen() || m_output->open(QIODevice::WriteOnly | QIODevice::Text))
        || !m_output->isWritable())
        return false;
    // An empty drawing: its part before the closing is every segment's start.
    startSegment();
    engineOf(*m_segment)->end();
    if (!m_buffer.data().endsWith(documentEnd)) {
        fail();
        return false;
    }
    m_prefix = m_buffer.data().chopped(documentEnd.size());
    m_failed = false;
    m_firstSegment = true;
    startSegment();
    return true;
}

bool SplicedSvgEngine::end()
{
    finishSegment(true);
    m_segment.reset();
    return !m_failed;
}

void SplicedSvgEngine::startSegment()
{
    m_segment = std::make_unique<QSvgGenerator>();
    m_buffer.close();
    m_buffer.setData(QByteArray());
    m_buffer.open(QIODevice::WriteOnly);
    configure(m_segment.get());
    engineOf(*m_segment)->begin(m_segment.get());
    m_elements = 0;
    m_segmentHasState = false;
}

// Writes the segment's part of the body: after the header for the first,
// after the blank line that follows the last state's group for the others.
void SplicedSvgEngine::finishSegment(bool last)
{
    if (m_failed)
        return;
    engineOf(*m_segment)->end();
    const QByteArray &bytes = m_buffer.data();
    // Gradients in <defs> or any other difference from the empty drawing's
    // start means the segments cannot be joined.
    if (!bytes.startsWith(m_prefix) || !bytes.endsWith(documentEnd))
        return fail();
    const QByteArray body
        = bytes.mid(m_prefix.size(), bytes.size() - m_prefix.size() - documentEnd.size());
    if ((!last && !body.endsWith(stateGroupEnd))
        || (!m_firstSegment && !body.startsWith(stateGroupStart)))
        return fail();
    m_output->write(m_firstSegment ? m_prefix : QByteArrayLiteral("\n"));
    m_output->write(body);
    if (last)
        m_output->write(documentEnd);
    m_firstSegment = false;
}

void SplicedSvgEngine::fail()
{
    m_failed = true;
    qWarning("SVG segments of an unexpected shape: the drawing is incomplete");
}

void SplicedSvgEngine::updateState(const QPaintEngineState &newState)
{
    if (!m_failed && m_depth == 0 && m_segmentHasState && m_elements >= m_segmentElements) {
        finishSegment(false);
        if (!m_failed)
            startSegment();
    }
    m_segmentHasState = true;
    if (Forward inner { this, 0 })
        inner->updateState(newState);
}

SplicedSvgEngine::Forward::Forward(SplicedSvgEngine *engine, int elements)
    : m_engine(engine), m_inner(engine->m_failed ? nullptr : engineOf(*engine->m_segment))
{
    ++m_engine->m_depth;
    m_engine->m_elements += elements;
    // Qt's engine reads the pen, and its fallbacks the painter, from the
    // painter's state, which only the painter's own engine is given.
    if (m_inner)
        m_inner->*(&SplicedSvgEngine::state) = m_engine->state;
}

SplicedSvgEngine::Forward::~Forward()
{
    --m_engine->m_depth;
}

void SplicedSvgEngine::drawRects(const QRect *rects, int rectCount)
{
    if (Forward inner { this, rectCount })
        inner->drawRects(rects, rectCount);
}

void SplicedSvgEngine::drawRects(const QRectF *rects, int rectCount)
{
    if (Forward inner { this, rectCount })
        inner->drawRects(rects, rectCount);
}

void SplicedSvgEngine::drawLines(const QLine *lines, int lineCount)
{
    if (Forward inner { this, lineCount })
        inner->drawLines(lines, lineCount);
}

void SplicedSvgEngine::drawLines(const QLineF *lines, int lineCount)
{
    if (Forward inner { this, lineCount })
        inner->drawLines(lines, lineCount);
}

void SplicedSvgEngine::drawEllipse(const QRectF &r)
{
    if (Forward inner { this, 1 })
        inner->drawEllipse(r);
}

void SplicedSvgEngine::drawEllipse(const QRect &r)
{
    if (Forward inner { this, 1 })
        inner->drawEllipse(r);
}

void SplicedSvgEngine::drawPath(const QPainterPath &path)
{
    if (Forward inner { this, path.elementCount() })
        inner->drawPath(path);
}

void SplicedSvgEngine::drawPoints(const QPointF *points, int pointCount)
{
    if (Forward inner { this, pointCount })
        inner->drawPoints(points, pointCount);
}

void SplicedSvgEngine::drawPoints(const QPoint *points, int pointCount)
{
    if (Forward inner { this, pointCount })
        inner->drawPoints(points, pointCount);
}

void SplicedSvgEngine::drawPolygon(const QPointF *points, int pointCount, PolygonDrawMode mode)
{
    if (Forward inner { this, pointCount })
        inner->drawPolygon(points, pointCount, mode);
}

void SplicedSvgEngine::drawPolygon(const QPoint *points, int pointCount, PolygonDrawMode mode)
{
    if (Forward inner { this, pointCount })
        inner->drawPolygon(points, pointCount, mode);
}

void SplicedSvgEngine::drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr)
{
    if (Forward inner { this, 1 })
        inner->drawPixmap(r, pm, sr);
}

void SplicedSvgEngine::drawTextItem(const QPointF &p, const QTextItem &textItem)
{
    if (Forward inner { this, 1 })
        inner->drawTextItem(p, textItem);
}

void SplicedSvgEngine::drawTiledPixmap(const QRectF &r, const QPixmap &pixmap, const QPointF &s)
{
    if (Forward inner { this, 1 })
        inner->drawTiledPixmap(r, pixmap, s);
}

void SplicedSvgEngine::drawImage(const QRectF &r, const QImage &pm, const QRectF &sr,
                                 Qt::ImageConversionFlags flags)
{
    if (Forward inner { this, 1 })
        inner->drawImage(r, pm, sr, flags);
}

SplicedSvgGenerator::SplicedSvgGenerator(int segmentElements)
    : m_engine(std::make_unique<SplicedSvgEngine>(*this, segmentElements))
{
}

SplicedSvgGenerator::~SplicedSvgGenerator() = default;

QPaintEngine *SplicedSvgGenerator::paintEngine() const
{
    return m_engine.get();
}

bool SplicedSvgGenerator::failed() const
{
    return m_engine->failed();
}
