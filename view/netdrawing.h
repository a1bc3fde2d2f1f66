#pragma once

#include "view/netscene.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

class DataCenter;
class QImage;
class QPainter;
class QPoint;
class QPointF;
class QSize;
class QThreadPool;
struct DrawingStyle;
struct StructuralPlane;

// Draws one document's stereonet with a painter already moved to the net
// centre. Highlighted records are drawn green; the drawing leaves their
// one-shot flags to spendHighlights(), as the scene is a copy.
class NetDrawing
{
public:
    NetDrawing(NetScene scene, const DrawingStyle &style);

    void drawNet(QPainter *painter, double radius);
    // What a document window shows at the image's size: the net inside a
    // thin frame.
    void drawWindowPicture(QImage &image);
    // The net as NetPicture lays it out, onto an image that already holds
    // the white background.
    void drawPicture(QImage &image);
    // Ends the drawing early, between two records, once `flag` is set.
    void stopWhen(const std::atomic_bool *flag) { m_stop = flag; }

    // Whether a one-shot highlight was drawn, so the next picture differs.
    bool highlightShown() const { return m_highlightShown; }
    // Clears the one-shot flags of the records a drawing of `document` shows.
    static void spendHighlights(DataCenter &document);

    static int labelFontSize(int fontSize, double radius);

    // The threads that draw pictures. Not Qt's global pool: Qt converts
    // images on the GUI thread with that pool and would wait for a drawing.
    static QThreadPool *threads();

    // A file may hold any number as stored geometry, which is drawn as read:
    // every coordinate is pinned to this many pixels from the centre (far
    // beyond any window) before the painter or an int takes it.
    static constexpr double coordinateLimit = 1 << 23;

private:
    // Draws a picture into `image` in horizontal bands of rows, one thread
    // for each, with the pixels of one painter drawing the whole image.
    void drawInBands(QImage &image, const std::function<void(NetDrawing &, QPainter &)> &draw);
    void drawFramedNet(QPainter &painter, const QSize &logical);
    bool rowsVisible(double top, double bottom) const;
    void drawNetFrame(QPainter *painter);
    void drawPlaneCurve(QPainter *painter, const StructuralPlane &record);
    void drawPlaneCurves(QPainter *painter);
    void drawPoleMark(QPainter *painter, const StructuralPlane &record);
    void drawPoleMarks(QPainter *painter);
    void drawWedgeMarks(QPainter *painter);
    void drawLabel(QPainter *painter, int x, int y, const QString &text);
    void drawMidPointLabel(QPainter *painter, const QPointF &point, const QString &text);
    QPoint midPointLabelAt(const QPointF &point) const;
    bool showsHighlight(const StructuralPlane &record);
    bool labelsShown() const;
    bool stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    const NetScene m_scene;
    const DrawingStyle &m_style;
    const std::atomic_bool *m_stop = nullptr;
    double m_radius = 0.0;
    int m_fontSize = 0;
    bool m_highlightShown = false;
    // The image rows a band keeps, from first to past the last; wedges
    // outside them, in the net's coordinates below, are skipped.
    std::optional<std::pair<int, int>> m_bandRows;
    double m_bandTop = 0.0;
    double m_bandBottom = 0.0;
};
