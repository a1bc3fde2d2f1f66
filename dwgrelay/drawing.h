#ifndef DWG_DRAWING_H
#define DWG_DRAWING_H

#include "bitwriter.h"

#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QVector>

namespace dwg {

// Entity colour meaning "the layer's colour" (AutoCAD colour index 256).
constexpr int ColorIndexByLayer = 256;

struct TextStyle
{
    QString name;
    QString fontFile;
    QString bigFontFile;
    double fixedHeight = 0.0;
    double widthFactor = 1.0;
    double obliqueAngle = 0.0;
    double lastHeight = 2.5;
    bool shapeFile = false;
    // A TrueType font by typeface, as CAD programs look it up: the name and
    // its flags (pitch and family, character set << 8); empty for none.
    QString typeface;
    int typefaceFlags = 0;
};

struct LineTypeElement
{
    double length = 0.0;
    int shapeFlags = 0; // 4: embedded shape
    int shapeNumber = 0;
    QString shapeStyle; // name of a text or shape-file style, empty for none
    double scale = 1.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    double rotation = 0.0;
};

struct LineType
{
    QString name;
    QString description;
    QVector<LineTypeElement> elements;

    double patternLength() const;
};

struct Layer
{
    QString name;
    int color = 7;
    QString lineType = QStringLiteral("Continuous");
};

enum class EntityKind { Polyline2D, Text, Circle, Arc };

// One model-space entity; fields beyond the common ones are read by kind.
struct Entity
{
    EntityKind kind = EntityKind::Circle;
    QString layer = QStringLiteral("0");
    int color = ColorIndexByLayer;
    QString lineType; // empty: by layer
    double lineTypeScale = 1.0;

    QVector<QPointF> vertices; // polyline
    QPointF center; // circle, arc
    double radius = 0.0;
    double startAngle = 0.0; // arc, radians
    double endAngle = 0.0;
    // Text: the point its alignment refers to, the insertion point of a left,
    // baseline text; the stored insertion point follows from it.
    QPointF anchor;
    double height = 0.0;
    QString text;
    QString textStyle = QStringLiteral("Standard");
    int horizontalAlignment = 0; // DXF 72
    int verticalAlignment = 0; // DXF 73
    double rotation = 0.0; // radians
};

} // namespace dwg

// Its members all move in memory as they are: a list of millions of entities
// grows in place instead of being copied.
Q_DECLARE_TYPEINFO(dwg::Entity, Q_MOVABLE_TYPE);

namespace dwg {

struct HeaderSettings
{
    int insertionUnits = 4;
    double angleBase = 0.0;
    int angleDirection = 0; // counter-clockwise
    bool worldView = true;
    bool showModelSpace = true; // TILEMODE
    Point3 insertionBase;
    Point3 ucsOrigin;
    Point3 ucsXAxis { 1, 0, 0 };
    Point3 ucsYAxis { 0, 1, 0 };
    QString codePage = QStringLiteral("ANSI_936");
    QDateTime created = QDateTime::currentDateTimeUtc();
};

// The content of one drawing: tables by name, entities in drawing order.
// A new drawing holds what a CAD program puts into an empty one: layer "0",
// text style "Standard", the line types ByBlock, ByLayer and Continuous. The
// header refers to those three, so they stay; everything else is added.
class Drawing
{
public:
    Drawing();

    HeaderSettings header;
    QVector<Layer> layers;
    QVector<TextStyle> textStyles;
    // Shape files referenced by line-type elements; not text styles of their own.
    QVector<TextStyle> shapeFiles;
    // Named line types besides ByBlock, ByLayer (implicit) and Continuous.
    QVector<LineType> lineTypes;
    QVector<Entity> entities;

    TextStyle *textStyle(const QString &name);
    LineType *lineType(const QString &name);
    const Layer *layer(const QString &name) const;
};

// Windows code-page name of the drawing -> the index stored in the file
// header, -1 when unknown.
int codePageIndex(const QString &codePage);
// The index a file stores for the drawing's code page: ANSI_1252 when unknown.
int storedCodePageIndex(const QString &codePage);

} // namespace dwg

#endif
