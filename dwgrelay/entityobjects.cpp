/*
 * Encodes model-space entities as object records. writeEntityObjects walks the drawing's entities,
 * takes the handles the context has for each index, resolves the shared properties with
 * entityCommon and passes both to the writer for the entity's kind. Each writer puts the common
 * part first and its own fields after it, in the fixed order of the format. Records go to the
 * output as soon as they are made, so they do not pile up in memory.
 */
#include "objectwriters.h"
#include "textplacement.h"

namespace dwg {

namespace {

    Point3 point(const QPointF &p)
    {
        return { p.x(), p.y(), 0.0 };
    }

} // namespace

// Resolves names to handles, where 0 counts as not found. An unknown layer falls back to layer
// "0"; an empty, unknown or ByLayer line type leaves the defaults of EntityCommon in place.
ObjectRecord::EntityCommon entityCommon(const WriteContext &context, const Entity &entity)
{
    ObjectRecord::EntityCommon common;
    common.color = entity.color;
    common.lineTypeScale = entity.lineTypeScale;
    common.layer = context.layer(entity.layer);
    if (!common.layer)
        common.layer = Handle::LayerZero;
    const uint32_t lineType = entity.lineType.isEmpty() ? 0 : context.lineType(entity.lineType);
    // ByBlock is expressed by the flag alone; only a named line type needs its handle as well.
    if (lineType == Handle::LineTypeByBlock) {
        common.lineTypeFlags = LineTypeByBlock;
    } else if (lineType && lineType != Handle::LineTypeByLayer) {
        common.lineTypeFlags = LineTypeByHandle;
        common.lineType = lineType;
    }
    return common;
}

ObjectRecord endBlockRecord(uint32_t handle, const ObjectRecord::EntityCommon &common)
{
    ObjectRecord record(TypeEndBlock, handle);
    record.writeCommonEntity(common);
    return record;
}

ObjectRecord circleRecord(const Entity &circle, uint32_t handle,
                          const ObjectRecord::EntityCommon &common)
{
    ObjectRecord record(TypeCircle, handle);
    record.writeCommonEntity(common);
    record.data.write3BD(point(circle.center));
    record.data.writeBD(circle.radius);
    // Thickness 0 and an extrusion along +Z: the circle lies flat in the XY plane, as point() sets
    // z to 0.
    record.data.writeBT(0.0);
    record.data.writeBE({ 0, 0, 1 });
    return record;
}

ObjectRecord arcRecord(const Entity &arc, uint32_t handle, const ObjectRecord::EntityCommon &common)
{
    ObjectRecord record(TypeArc, handle);
    record.writeCommonEntity(common);
    record.data.write3BD(point(arc.center));
    record.data.writeBD(arc.radius);
    record.data.writeBT(0.0);
    record.data.writeBE({ 0, 0, 1 });
    // An arc is a circle's fields followed by its two angles, in radians.
    record.data.writeBD(arc.startAngle);
    record.data.writeBD(arc.endAngle);
    return record;
}

ObjectRecord textRecord(const Entity &text, const QByteArray &encodedText, uint32_t handle,
                        const ObjectRecord::EntityCommon &common, uint32_t style)
{
    ObjectRecord record(TypeText, handle);
    record.writeCommonEntity(common);
    // A set flag bit leaves its field out (default value).
    const bool aligned = text.horizontalAlignment != 0 || text.verticalAlignment != 0;
    // Left, baseline, unrotated text ends up with every bit set, 0xFF, and writes none of the
    // optional fields. Centred text (horizontal 1, vertical 0) without rotation gets 0x35 | 0x08 |
    // 0x80 = 0xBD and writes its alignment point and horizontal alignment.
    uint8_t flags = 0x01 | 0x04 | 0x10 | 0x20; // elevation, oblique, width, generation
    if (!aligned)
        flags |= 0x02;
    if (text.rotation == 0.0)
        flags |= 0x08;
    if (text.horizontalAlignment == 0)
        flags |= 0x40;
    if (text.verticalAlignment == 0)
        flags |= 0x80;
    BitWriter &d = record.data;
    // The flags go first because they tell a reader which fields follow; each condition below has
    // to agree with its bit.
    d.writeRC(flags);
    const QPointF insertion = textInsertionPoint(text);
    d.write2RD(insertion.x(), insertion.y());
    if (aligned) {
        // The second argument is the insertion coordinate just written, which a reader already
        // knows and against which the anchor is encoded.
        d.writeDD(text.anchor.x(), insertion.x());
        d.writeDD(text.anchor.y(), insertion.y());
    }
    d.writeBE({ 0, 0, 1 });
    d.writeBT(0.0);
    if (!(flags & 0x08))
        d.writeRD(text.rotation);
    d.writeRD(text.height);
    d.writeTV(encodedText);
    if (!(flags & 0x40))
        d.writeBS(text.horizontalAlignment);
    if (!(flags & 0x80))
        d.writeBS(text.verticalAlignment);
    record.handles.writeH(HardPointer, style);
    return record;
}

// Returns the polyline, its vertices in order and the SEQEND; writeEntityObjects relies on these
// positions. The polyline needs a point for each vertex handle, since the handles set the count.
QVector<ObjectRecord> polylineRecords(const Entity &polyline, const EntityHandles &handles,
                                      const ObjectRecord::EntityCommon &common)
{
    QVector<ObjectRecord> records;
    ObjectRecord head(TypePolyline2D, handles.entity);
    head.writeCommonEntity(common);
    BitWriter &d = head.data;
    d.writeBS(0); // open, no curve fitting
    d.writeBS(0);
    d.writeBD(0.0); // start width
    d.writeBD(0.0); // end width
    d.writeBT(0.0);
    d.writeBD(0.0); // elevation
    d.writeBE({ 0, 0, 1 });
    // The count has to equal the number of vertex handles written next, or a reader would take the
    // SEQEND's handle for a vertex or the reverse.
    d.writeBL(uint32_t(handles.vertices.size()));
    for (uint32_t vertex : handles.vertices)
        head.handles.writeH(HardOwner, vertex);
    head.handles.writeH(HardOwner, handles.sequenceEnd);
    records.append(head);

    // Vertices and SEQEND belong to the polyline and share its properties.
    ObjectRecord::EntityCommon owned = common;
    // Only the ownership changes; layer, colour and line type stay those of the polyline.
    owned.ownerMode = OwnedByHandle;
    owned.owner = handles.entity;
    for (int i = 0; i < handles.vertices.size(); ++i) {
        ObjectRecord vertex(TypeVertex2D, handles.vertices[i]);
        vertex.writeCommonEntity(owned);
        vertex.data.writeRC(0);
        vertex.data.write3BD(point(polyline.vertices[i]));
        vertex.data.writeBD(0.0); // start width
        vertex.data.writeBD(0.0); // end width
        // A bulge of 0 makes the segment straight.
        vertex.data.writeBD(0.0); // bulge
        vertex.data.writeBD(0.0); // tangent direction
        records.append(vertex);
    }
    ObjectRecord sequenceEnd(TypeSequenceEnd, handles.sequenceEnd);
    sequenceEnd.writeCommonEntity(owned);
    records.append(sequenceEnd);
    return records;
}

void writeEntityObjects(const WriteContext &context, ObjectsSection &out)
{
    const QVector<Entity> &entities = context.drawing.entities;
    for (int i = 0; i < entities.size(); ++i) {
        const Entity &entity = entities[i];
        // The index ties an entity to its handles, so the list must not be reordered once the
        // context exists.
        const EntityHandles handles = context.handlesOf(i);
        const ObjectRecord::EntityCommon common = entityCommon(context, entity);
        switch (entity.kind) {
        case EntityKind::Polyline2D: {
            // The vertices' handles come first, then the polyline's, then
            // its SEQEND's.
            const QVector<ObjectRecord> records = polylineRecords(entity, handles, common);
            // Three vertices give five records: 1 to 3 go out here, then 0 and 4. Without vertices
            // the loop does nothing and the polyline and its SEQEND still go out.
            for (int k = 1; k < records.size() - 1; ++k)
                out.append(records[k]);
            out.append(records.first());
            out.append(records.last());
            break;
        }
        case EntityKind::Text: {
            // An unknown style gives 0 and is replaced by Standard below, so the text does not get
            // a null style reference.
            uint32_t style = context.textStyle(entity.textStyle);
            out.append(textRecord(entity, context.encode(entity.text), handles.entity, common,
                                  style ? style : Handle::StandardStyle));
            break;
        }
        case EntityKind::Circle:
            out.append(circleRecord(entity, handles.entity, common));
            break;
        case EntityKind::Arc:
            out.append(arcRecord(entity, handles.entity, common));
            break;
        }
    }
}

} // namespace dwg
