#include "checksums.h"
#include "objectwriters.h"
#include "sections.h"

#include <QUuid>
#include <cmath>

namespace dwg {

namespace {

    const char HeaderStart[] = "\xCF\x7B\x1F\x23\xFD\xDE\x38\xA9\x5F\x7C\x68\xB8\x4E\x6D\x33\x5F";
    const char HeaderEnd[] = "\x30\x84\xE0\xDC\x02\x21\xC7\x56\xA0\x83\x97\x47\xB1\x92\xCC\xA0";

    void grow(Extents &extents, double x, double y)
    {
        extents.min.x = std::min(extents.min.x, x);
        extents.min.y = std::min(extents.min.y, y);
        extents.max.x = std::max(extents.max.x, x);
        extents.max.y = std::max(extents.max.y, y);
        extents.min.z = extents.max.z = 0.0;
    }

    void writeDate(BitWriter &d, const JulianDate &date)
    {
        d.writeTimeBLL(date.day, date.milliseconds);
    }

    QByteArray guid()
    {
        return QUuid::createUuid().toString().toUpper().toLatin1();
    }

} // namespace

JulianDate julianDate(const QDateTime &utc)
{
    const QDateTime t = utc.toUTC();
    const qint64 unixDay = QDate(1970, 1, 1).daysTo(t.date());
    return { uint32_t(unixDay + 2440588), uint32_t(t.time().msecsSinceStartOfDay()) };
}

Extents drawingExtents(const Drawing &drawing)
{
    // Arcs count with their whole circle: extents only need to enclose.
    Extents extents;
    for (const Entity &entity : drawing.entities) {
        switch (entity.kind) {
        case EntityKind::Polyline2D:
            for (const QPointF &p : entity.vertices)
                grow(extents, p.x(), p.y());
            break;
        case EntityKind::Text:
            grow(extents, entity.anchor.x(), entity.anchor.y());
            break;
        case EntityKind::Circle:
        case EntityKind::Arc:
            grow(extents, entity.center.x() - entity.radius, entity.center.y() - entity.radius);
            grow(extents, entity.center.x() + entity.radius, entity.center.y() + entity.radius);
            break;
        }
    }
    return extents;
}

QByteArray headerSection(const WriteContext &context)
{
    const HeaderSettings &h = context.drawing.header;
    const JulianDate created = julianDate(h.created);
    const Extents extents = drawingExtents(context.drawing);
    BitWriter d;

    for (double ratio : { 412148564080.0, 1.0, 1.0, 1.0 })
        d.writeBD(ratio);
    d.writeTV("m");
    for (int i = 0; i < 3; ++i)
        d.writeTV({});
    d.writeBL(24);
    d.writeBL(0);
    // DIMASO DIMSHO PLINEGEN ORTHOMODE REGENMODE FILLMODE QTEXTMODE PSLTSCALE LIMCHECK
    for (bool b : { true, true, false, false, true, true, false, true, false })
        d.writeB(b);
    d.writeB(false);
    d.writeB(true); // USRTIMER
    d.writeB(false); // SKPOLY
    d.writeB(h.angleDirection != 0);
    d.writeB(false); // SPLFRAME
    d.writeB(false); // MIRRTEXT
    d.writeB(h.worldView);
    d.writeB(h.showModelSpace); // TILEMODE
    d.writeB(false); // PLIMCHECK
    d.writeB(true); // VISRETAIN
    d.writeB(false); // DISPSILH
    d.writeB(false); // PELLIPSE
    // PROXYGRAPHICS TREEDEPTH LUNITS LUPREC AUNITS AUPREC ATTMODE PDMODE
    for (int v : { 1, 3020, 2, 4, 0, 0, 1, 0 })
        d.writeBS(v);
    for (int i = 0; i < 3; ++i)
        d.writeBL(0);
    // USERI1-5 SPLINESEGS SURFU SURFV SURFTYPE SURFTAB1 SURFTAB2 SPLINETYPE SHADEDGE SHADEDIF
    // UNITMODE MAXACTVP ISOLINES CMLJUST TEXTQLTY
    for (int v : { 0, 0, 0, 0, 0, 8, 6, 6, 6, 6, 6, 6, 3, 70, 0, 64, 4, 0, 50 })
        d.writeBS(v);
    // LTSCALE TEXTSIZE TRACEWID SKETCHINC FILLETRAD THICKNESS
    for (double v : { 1.0, 2.5, 1.0, 1.0, 0.0, 0.0 })
        d.writeBD(v);
    d.writeBD(h.angleBase);
    // PDSIZE PLINEWID USERR1-5 CHAMFERA-D FACETRES CMLSCALE CELTSCALE
    for (double v : { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.5, 20.0, 1.0 })
        d.writeBD(v);
    d.writeTV("acad"); // MENU
    writeDate(d, created);
    writeDate(d, created);
    for (int i = 0; i < 3; ++i)
        d.writeBL(0);
    writeDate(d, {}); // TDINDWG
    writeDate(d, {}); // TDUSRTIMER
    d.writeCMC(ColorByLayer);
    d.writeH(OwnHandle, context.handleSeed);
    d.writeH(HardPointer, Handle::LayerZero);
    d.writeH(HardPointer, Handle::StandardStyle);
    d.writeH(HardPointer, Handle::LineTypeByLayer);
    d.writeH(HardPointer, Handle::StandardDimStyle);
    d.writeH(HardPointer, Handle::StandardMlineStyle);
    d.writeBD(0.0); // PSVPSCALE
    // Paper space: empty, hence inverted extents.
    d.write3BD({ 0, 0, 0 });
    d.write3BD({ 1e20, 1e20, 1e20 });
    d.write3BD({ -1e20, -1e20, -1e20 });
    d.write2RD(0.0, 0.0);
    d.write2RD(420.0, 297.0);
    d.writeBD(0.0);
    d.write3BD({ 0, 0, 0 });
    d.write3BD({ 1, 0, 0 });
    d.write3BD({ 0, 1, 0 });
    d.writeH(HardPointer, 0);
    d.writeH(HardPointer, 0);
    d.writeBS(0);
    d.writeH(HardPointer, 0);
    for (int i = 0; i < 6; ++i)
        d.write3BD({ 0, 0, 0 });
    // Model space.
    d.write3BD(h.insertionBase);
    d.write3BD(extents.min);
    d.write3BD(extents.max);
    d.write2RD(0.0, 0.0);
    d.write2RD(420.0, 297.0);
    d.writeBD(0.0);
    d.write3BD(h.ucsOrigin);
    d.write3BD(h.ucsXAxis);
    d.write3BD(h.ucsYAxis);
    d.writeH(HardPointer, 0);
    d.writeH(HardPointer, 0);
    d.writeBS(0);
    d.writeH(HardPointer, 0);
    for (int i = 0; i < 6; ++i)
        d.write3BD({ 0, 0, 0 });
    writeDimensionValues(d);
    d.writeH(HardPointer, Handle::StandardStyle); // DIMTXSTY
    for (int i = 0; i < 4; ++i)
        d.writeH(HardPointer, 0); // DIMLDRBLK DIMBLK DIMBLK1 DIMBLK2
    d.writeBS(-2); // DIMLWD
    d.writeBS(-2); // DIMLWE
    for (uint32_t control :
         { Handle::BlockControl, Handle::LayerControl, Handle::StyleControl,
           Handle::LineTypeControl, Handle::ViewControl, Handle::UcsControl,
           Handle::ViewportControl, Handle::AppIdControl, Handle::DimStyleControl })
        d.writeH(HardOwner, control);
    d.writeH(HardPointer, Handle::GroupDictionary);
    d.writeH(HardPointer, Handle::MlineStyleDictionary);
    d.writeH(HardOwner, Handle::NamedObjects);
    d.writeBS(1); // TSTACKALIGN
    d.writeBS(70); // TSTACKSIZE
    d.writeTV({}); // HYPERLINKBASE
    d.writeTV({}); // STYLESHEET
    d.writeH(HardPointer, Handle::LayoutDictionary);
    d.writeH(HardPointer, Handle::PlotSettingsDictionary);
    d.writeH(HardPointer, Handle::PlotStyleDictionary);
    d.writeH(HardPointer, 0); // ACAD_MATERIAL: it would need MATERIAL objects and their class
    d.writeH(HardPointer, Handle::ColorDictionary);
    // Lineweight by layer, round caps and joints, EXTNAMES, colour-dependent plot styles.
    d.writeBL(0x2A1D);
    d.writeBS(h.insertionUnits);
    d.writeBS(0); // CEPSNTYPE by layer
    d.writeTV(guid());
    d.writeTV(guid());
    // SORTENTS INDEXCTL HIDETEXT XCLIPFRAME DIMASSOC HALOGAP
    for (int v : { 127, 0, 1, 0, 2, 0 })
        d.writeRC(uint8_t(v));
    d.writeBS(257); // OBSCOLOR
    d.writeBS(257); // INTERSECTIONCOLOR
    d.writeRC(0);
    d.writeRC(0);
    d.writeTV({}); // PROJECTNAME
    d.writeH(HardPointer, Handle::PaperSpace);
    d.writeH(HardPointer, Handle::ModelSpace);
    d.writeH(HardPointer, Handle::LineTypeByLayer);
    d.writeH(HardPointer, Handle::LineTypeByBlock);
    d.writeH(HardPointer, Handle::LineTypeContinuous);
    for (int i = 0; i < 4; ++i)
        d.writeBS(0);
    // AutoCAD ends every header with these bits (BL 0, BL 0, B 1).
    d.writeBL(0);
    d.writeBL(0);
    d.writeB(true);
    d.padToByte();

    return framed(HeaderStart, HeaderEnd, d);
}

} // namespace dwg
