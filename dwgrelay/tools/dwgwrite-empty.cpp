// Usage: dwgwrite-empty OUTPUT.dwg [--entities]
// Writes a new net drawing; --entities adds one entity of every kind.
#include "dwgrelay/caddrawing.h"
#include "dwgrelay/dwgfilewriter.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>
#include <cstdio>

namespace {

// Layers, line types and the text style are given by name, so the drawing's tables have to be set
// up first; main() runs initCadDrawing() before this. WriteContext returns 0 for a name it does
// not find.
void addSampleEntities(dwg::Drawing &drawing)
{
    using dwg::Entity;
    using dwg::EntityKind;
    // Takes five handles when WriteContext numbers it: three for the vertices, then its own, then
    // one for the SEQEND.
    Entity polyline;
    polyline.kind = EntityKind::Polyline2D;
    polyline.layer = QLatin1String(dwg::NetLayer);
    polyline.vertices = { { 0, 0 }, { 30, 10 }, { 60, 0 } };
    polyline.color = 150;
    polyline.lineType = QLatin1String(dwg::ZoneLineType);
    polyline.lineTypeScale = 0.25;
    drawing.entities.append(polyline);

    Entity circle;
    circle.kind = EntityKind::Circle;
    circle.layer = QLatin1String(dwg::NetLayer);
    circle.center = { 0, 0 };
    circle.radius = 50;
    drawing.entities.append(circle);

    Entity arc;
    arc.kind = EntityKind::Arc;
    arc.layer = QLatin1String(dwg::NetLayer);
    arc.center = { 10, 5 };
    arc.radius = 40;
    arc.startAngle = 0.5;
    arc.endAngle = 2.5;
    arc.lineType = QLatin1String(dwg::SlopeLineType);
    arc.lineTypeScale = 2.0;
    arc.color = 1;
    drawing.entities.append(arc);

    Entity text;
    text.kind = EntityKind::Text;
    text.layer = QLatin1String(dwg::NetLayer);
    text.textStyle = QLatin1String(dwg::NetTextStyle);
    text.anchor = { 0, 55 };
    text.height = 5;
    // Mixes both character widths: at height 5 the N and the space advance 2.5 each and 北 advances
    // 5, so textWidth() gives 10. Centred and bottom-aligned, an unrotated baseline starts 5 left
    // of the anchor and 36/256 * 5 = 0.70 above it.
    text.text = QString::fromUtf8("N 北");
    text.horizontalAlignment = 1;
    text.verticalAlignment = 1;
    drawing.entities.append(text);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: dwgwrite-empty OUTPUT.dwg [--entities]\n");
        return 2;
    }
    dwg::Drawing drawing;
    dwg::initCadDrawing(drawing);
    if (args.contains(QLatin1String("--entities")))
        addSampleEntities(drawing);
    if (!dwg::writeDrawing(drawing, args.at(1))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
