#pragma once

#include "view/netscene.h"

#include <QString>

#include <atomic>

class DataCenter;
class QImage;
class QPainter;
class QPoint;
class QPointF;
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
    // Ends the drawing early, between two records, once `flag` is set.
    void stopWhen(const std::atomic_bool *flag) { m_stop = flag; }

    // Whether a one-shot highlight was drawn, so the next picture differs.
    bool highlightShown() const { return m_highlightShown; }
    // Clears the one-shot flags of the records a drawing of `document` shows.
    static void spendHighlights(DataCenter &document);

    static int labelFontSize(int fontSize, double radius);

    // A file may hold any number as stored geometry, which is drawn as read:
    // every coordinate is pinned to this many pixels from the centre (far
    // beyond any window) before the painter or an int takes it.
    static constexpr double coordinateLimit = 1 << 23;

private:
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
};
