#ifndef DWG_OBJECTWRITERS_H
#define DWG_OBJECTWRITERS_H

#include "objectrecord.h"
#include "sections.h"
#include "writecontext.h"

#include <QVector>

namespace dwg {

// Tables: control objects, their records, block records with BLOCK/ENDBLK.
ObjectRecord controlRecord(int type, uint32_t handle, const QVector<uint32_t> &entries,
                           const QVector<uint32_t> &hardOwned = {});
// DIMPOST through DIMATFIT of the ISO-25 style: the same run of fields in the
// header and in the DIMSTYLE record.
void writeDimensionValues(BitWriter &data);
void writeTableObjects(const WriteContext &context, EncodedRecords &out);

// Dictionaries, their items and the two layouts.
void writeDictionaryObjects(const WriteContext &context, EncodedRecords &out);

// Entities.
ObjectRecord::EntityCommon entityCommon(const WriteContext &context, const Entity &entity);
ObjectRecord endBlockRecord(uint32_t handle, const ObjectRecord::EntityCommon &common);
ObjectRecord circleRecord(const Entity &circle, uint32_t handle,
                          const ObjectRecord::EntityCommon &common);
ObjectRecord arcRecord(const Entity &arc, uint32_t handle,
                       const ObjectRecord::EntityCommon &common);
ObjectRecord textRecord(const Entity &text, const QByteArray &encodedText, uint32_t handle,
                        const ObjectRecord::EntityCommon &common, uint32_t style);
// The polyline, its vertices and its SEQEND.
QVector<ObjectRecord> polylineRecords(const Entity &polyline, const EntityHandles &handles,
                                      const ObjectRecord::EntityCommon &common);
// The entities' records, in ascending handle order after all other objects.
void writeEntityObjects(const WriteContext &context, ObjectsSection &out);

} // namespace dwg

#endif
