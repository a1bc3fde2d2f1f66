#pragma once

#include <QString>

class DataCenter;
class QPainter;
class QPointF;
struct DrawingStyle;
struct StructuralPlane;

// Draws one document's stereonet with a painter already moved to the net
// centre. Drawing a highlighted record clears its one-shot flag.
class NetDrawing
{
public:
    NetDrawing(DataCenter &document, const DrawingStyle &style);

    void drawNet(QPainter *painter, double radius);

    // Whether a one-shot highlight was drawn, so the next picture differs.
    bool highlightShown() const { return m_highlightShown; }

    static int labelFontSize(int fontSize, double radius);

    // A file may hold any number as stored geometry, which is drawn as read:
    // every coordinate is pinned to this many pixels from the centre (far
    // beyond any window) before the painter or an int takes it.
    static constexpr double coordinateLimit = 1 << 23;

private:
    void drawNetFrame(QPainter *painter);
    void drawPlaneCurve(QPainter *painter, StructuralPlane &record);
    void drawPlaneCurves(QPainter *painter);
    void drawPoleMark(QPainter *painter, StructuralPlane &record);
    void drawPoleMarks(QPainter *painter);
    void drawWedgeMarks(QPainter *painter);
    void drawLabel(QPainter *painter, int x, int y, const QString &text);
    void drawMidPointLabel(QPainter *painter, const QPointF &point, const QString &text);
    bool takeHighlight(StructuralPlane &record);
    bool labelsShown() const;

    DataCenter &m_document;
    const DrawingStyle &m_style;
    double m_radius = 0.0;
    int m_fontSize = 0;
    bool m_highlightShown = false;
};
