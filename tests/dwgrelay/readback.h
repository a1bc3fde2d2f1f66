/*
 * Compares a DWG file with the entity list it was made from and puts the first difference into
 * words. compareDrawing first settles whether the file as a whole can be read, then walks the
 * model-space entities and the list side by side, since both keep the same order.
 * insertionNearAnchor covers the one value that the list does not give: where an aligned text's
 * baseline begins. Other coordinates and values are compared exactly, because the list's numbers
 * are meant to reach the file unchanged.
 */
#ifndef DWGRELAY_TEST_READBACK_H
#define DWGRELAY_TEST_READBACK_H

#include "dwgcheckreader.h"
#include "entitylist.h"

#include <QStringList>

#include <cmath>

// A text's stored insertion point is the left end of its baseline: the list's
// point for a left, baseline text, else within the text's reach of it, back
// along the text when centred or right-aligned, below a middle or top
// anchor, above a bottom one.
inline bool insertionNearAnchor(const dwgcheck::DwgObject &text, const ListEntity &e)
{
    // Checks only the side and a plausible distance, so that no font widths are needed here. The
    // exact positions are worked out in the labelInsertionByHand test.
    const dwgcheck::Point insertion = text.point(QStringLiteral("insertion"));
    const QPointF anchor = e.points.value(0);
    if (e.h == 0 && e.v == 0)
        return insertion.x == anchor.x() && insertion.y == anchor.y() && insertion.z == 0.0;
    // The offset in the text's own frame: along the baseline, then across it.
    const double dx = insertion.x - anchor.x(), dy = insertion.y - anchor.y();
    // Turns the offset back by the text's rotation. For a quarter turn and an offset of (4, -2),
    // along is -2 and across is -4: the baseline starts 2 before the anchor and lies 4 below it as
    // the text reads.
    const double along = dx * std::cos(e.rotate) + dy * std::sin(e.rotate);
    const double across = -dx * std::sin(e.rotate) + dy * std::cos(e.rotate);
    // An upper bound for the width: a full height per UTF-16 unit plus one more, which also keeps
    // the tolerance above zero for an empty text.
    const double reach = e.height * (e.txt.size() + 1);
    // Left-aligned and empty texts do not move along the baseline; the small tolerance absorbs the
    // rounding of the rotation.
    const bool back = e.h == 0 || e.txt.isEmpty() ? std::abs(along) <= 1e-9 * reach
                                                  : along < 0.0 && along >= -reach;
    // A top anchor lies the full height above the baseline, so the lower bound needs a little
    // slack for rounding.
    const bool side = e.v == 0 ? std::abs(across) <= 1e-9 * reach
        : e.v == 1             ? across > 0.0 && across < e.height
                               : across < 0.0 && across >= -e.height * (1 + 1e-9);
    return back && side && insertion.z == 0.0;
}

// Reads a written drawing with the independent test reader and says where
// it differs from the entity list; empty when the file is sound and holds
// exactly the list's entities, in order, with their layer, colours, line
// types, scales, text style, alignment and values.
inline QString compareDrawing(const QString &path, const QVector<ListEntity> &list)
{
    const dwgcheck::Document doc = dwgcheck::readDocumentFile(path);
    if (!doc.ok)
        return QStringLiteral("not readable: ") + doc.error;
    // An object that could not be decoded would otherwise surface later as a puzzling mismatch, so
    // damage is reported before any comparison.
    if (doc.undecodedObjects() || doc.badCrcObjects())
        return QStringLiteral("%1 undecoded, %2 bad CRC objects")
            .arg(doc.undecodedObjects())
            .arg(doc.badCrcObjects());
    const QStringList references = dwgcheck::checkReferences(doc);
    if (!references.isEmpty())
        return references.join(QLatin1Char('\n'));

    const QVector<const dwgcheck::DwgObject *> entities = doc.modelSpaceEntities();
    // Equal sizes also make entities[i] valid for the whole loop below.
    if (entities.size() != list.size())
        return QStringLiteral("%1 entities, the list has %2").arg(entities.size()).arg(list.size());
    // A handle that leads to no object gives "?", which matches no expected name and so ends in a
    // message instead of a null access.
    const auto nameOf = [&doc](quint64 handle) {
        const dwgcheck::DwgObject *o = doc.object(handle);
        return o ? o->name : QStringLiteral("?");
    };
    const auto same = [](const dwgcheck::Point &p, const QPointF &q) {
        return p.x == q.x() && p.y == q.y() && p.z == 0.0;
    };
    for (int i = 0; i < list.size(); ++i) {
        const ListEntity &e = list[i];
        const dwgcheck::DwgObject *o = entities[i];
        const QString where = QStringLiteral("entity %1 (%2): ").arg(i).arg(e.element);
        if (!o)
            return where + QStringLiteral("missing object");
        if (nameOf(o->layer) != QLatin1String("KSCPTY"))
            return where + QStringLiteral("layer ") + nameOf(o->layer);
        QString lineType; // by layer
        // Flag value 3 means that the entity names its line type by handle; with 0 it follows the
        // layer and lineType stays empty. Other values are reported.
        if (o->linetypeFlags == 3)
            lineType = nameOf(o->linetype);
        else if (o->linetypeFlags != 0)
            return where + QStringLiteral("line type flags %1").arg(o->linetypeFlags);

        if (e.element == QLatin1String("text")) {
            if (o->typeName != QLatin1String("TEXT"))
                return where + o->typeName;
            // The list gives a text no Property, so the drawing must hold the defaults: colour
            // 256, the layer's line type and scale 1.
            if (o->color.index != 256 || !lineType.isEmpty() || o->linetypeScale != 1.0)
                return where + QStringLiteral("colour, line type or scale");
            if (nameOf(o->ref(QStringLiteral("style"))) != QLatin1String("CPTYZT"))
                return where + QStringLiteral("style");
            if (!same(o->point(QStringLiteral("alignment")), e.points.value(0)))
                return where + QStringLiteral("alignment point");
            if (!insertionNearAnchor(*o, e))
                return where + QStringLiteral("insertion point");
            if (o->text(QStringLiteral("text")) != e.txt)
                return where + QStringLiteral("text \"%1\"").arg(o->text(QStringLiteral("text")));
            if (o->real(QStringLiteral("height")) != e.height
                || o->real(QStringLiteral("rotation")) != e.rotate
                || o->integer(QStringLiteral("horizontalAlignment")) != e.h
                || o->integer(QStringLiteral("verticalAlignment")) != e.v)
                return where + QStringLiteral("height, rotation or alignment");
            // The checks below read Property values and geometry that a text does not have.
            continue;
        }
        if (o->color.index != e.colour)
            return where + QStringLiteral("colour %1").arg(o->color.index);
        if (o->linetypeScale != e.scale)
            return where + QStringLiteral("line-type scale %1").arg(o->linetypeScale);
        QString wanted;
        // The same number selects differently by element: 1 gives an arc its own line type, 6
        // dashes the others, and the rest stay by layer.
        if (e.element == QLatin1String("arc"))
            wanted = e.type == 1 ? QStringLiteral("CPTYBP") : QString();
        else
            wanted = e.type == 6 ? QStringLiteral("ACAD_ISO02W100") : QString();
        if (lineType != wanted)
            return where + QStringLiteral("line type \"%1\"").arg(lineType);

        // A two-point line is written as a polyline too, so both elements share one check.
        if (e.element == QLatin1String("line") || e.element == QLatin1String("polyline")) {
            if (o->typeName != QLatin1String("POLYLINE_2D"))
                return where + o->typeName;
            const QVector<quint64> vertices = o->refs(QStringLiteral("vertices"));
            if (vertices.size() != e.points.size())
                return where + QStringLiteral("%1 vertices").arg(vertices.size());
            // The vertices are separate objects, reached through the polyline's handles in order.
            for (int v = 0; v < vertices.size(); ++v) {
                const dwgcheck::DwgObject *vertex = doc.object(vertices[v]);
                if (!vertex || vertex->typeName != QLatin1String("VERTEX_2D")
                    || !same(vertex->point(QStringLiteral("point")), e.points[v]))
                    return where + QStringLiteral("vertex %1").arg(v);
            }
        } else {
            // Whatever element is left is checked as a circle unless it is an arc.
            const bool arc = e.element == QLatin1String("arc");
            if (o->typeName != (arc ? QLatin1String("ARC") : QLatin1String("CIRCLE")))
                return where + o->typeName;
            if (!same(o->point(QStringLiteral("center")), e.center)
                || o->real(QStringLiteral("radius")) != e.radius)
                return where + QStringLiteral("centre or radius");
            if (arc
                && (o->real(QStringLiteral("startAngle")) != e.a1
                    || o->real(QStringLiteral("endAngle")) != e.a2))
                return where + QStringLiteral("angles");
        }
    }
    return QString();
}

#endif
