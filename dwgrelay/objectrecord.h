#ifndef DWG_OBJECTRECORD_H
#define DWG_OBJECTRECORD_H

#include "bitwriter.h"

#include <QVector>

namespace dwg {

// Object type numbers of AC1018.
enum ObjectType : int {
    TypeText = 1,
    TypeBlock = 4,
    TypeEndBlock = 5,
    TypeSequenceEnd = 6,
    TypeVertex2D = 10,
    TypePolyline2D = 15,
    TypeArc = 17,
    TypeCircle = 18,
    TypeDictionary = 42,
    TypeBlockControl = 48,
    TypeBlockHeader = 49,
    TypeLayerControl = 50,
    TypeLayer = 51,
    TypeStyleControl = 52,
    TypeStyle = 53,
    TypeLineTypeControl = 56,
    TypeLineType = 57,
    TypeViewControl = 60,
    TypeUcsControl = 62,
    TypeViewportControl = 64,
    TypeViewport = 65,
    TypeAppIdControl = 66,
    TypeAppId = 67,
    TypeDimStyleControl = 68,
    TypeDimStyle = 69,
    TypeMlineStyle = 73,
    TypePlaceholder = 80,
    TypeLayout = 82,
    // Class objects, numbered by the class list.
    TypeDictionaryWithDefault = 500,
    TypeDictionaryVariable = 503,
};

// Entity owner modes (entmode).
enum EntityOwner : unsigned {
    OwnedByHandle = 0,
    OwnedByPaperSpace = 1,
    OwnedByModelSpace = 2,
};

// Line-type flags of the common entity data.
enum LineTypeFlag : unsigned {
    LineTypeByLayer = 0,
    LineTypeByBlock = 1,
    LineTypeContinuous = 2,
    LineTypeByHandle = 3,
};

constexpr uint8_t LineWeightByLayer = 0x1D;

// Extended data one application attaches to an object, its items encoded as
// the record stores them: a code byte (DXF group code - 1000), then the value.
struct ExtendedData
{
    uint32_t application = 0; // APPID record
    QByteArray items;

    // 1000: at most 255 bytes in the drawing's code page (its file-header index).
    void addString(const QByteArray &text, int codePage);
    // 1071
    void addLong(int32_t value);
};

// One object record under construction: the data stream (starting with the
// own handle and the extended data) and the handle stream, encoded together.
class ObjectRecord
{
public:
    ObjectRecord(int type, uint32_t handle, const QVector<ExtendedData> &extendedData = {});

    // reactors are soft pointers; no extension dictionary is written.
    void writeCommonObject(uint32_t owner, const QVector<uint32_t> &reactors);
    struct EntityCommon
    {
        unsigned ownerMode = OwnedByModelSpace;
        uint32_t owner = 0; // only with OwnedByHandle
        int color = 256;
        double lineTypeScale = 1.0;
        unsigned lineTypeFlags = LineTypeByLayer;
        uint32_t lineType = 0; // only with LineTypeByHandle
        uint32_t layer = 0;
    };
    void writeCommonEntity(const EntityCommon &common);
    // Start of every table record; the xref block handle is null.
    void writeTableRecordStart(const QByteArray &name);

    BitWriter data;
    BitWriter handles;

    int type() const { return m_type; }
    uint32_t handle() const { return m_handle; }
    // MS size, data part padded with 1 bits as AutoCAD does, CRC.
    QByteArray encode() const;

private:
    int m_type;
    uint32_t m_handle;
};

// Object records encoded as they are added, in any order, only their bytes
// kept; objectsSection() puts them in handle order.
class EncodedRecords
{
public:
    struct Entry
    {
        uint32_t handle;
        int offset; // into bytes()
        int size;
    };

    void append(const ObjectRecord &record);

    const QVector<Entry> &entries() const { return m_entries; }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QVector<Entry> m_entries;
    QByteArray m_bytes;
};

} // namespace dwg

#endif
