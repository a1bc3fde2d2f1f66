/*
 * Builds an object record from two bit streams, data and handles, and turns it into bytes. The
 * constructor opens the data stream with the handle and extended data, a common-part method adds
 * the shared fields, and callers append their own to the public streams, so the order of calls is
 * the order in the record. encode() then joins the two behind the type and a length.
 */
#include "objectrecord.h"

#include "checksums.h"

namespace dwg {

void ExtendedData::addString(const QByteArray &text, int codePage)
{
    // A longer text is cut to 255 bytes so that its length fits the single byte below.
    const QByteArray bytes = text.left(255);
    items.append(char(0));
    items.append(char(bytes.size()));
    // The code page goes high byte first, unlike every other value here.
    items.append(char((codePage >> 8) & 0xFF));
    items.append(char(codePage & 0xFF));
    items.append(bytes);
}

void ExtendedData::addLong(int32_t value)
{
    items.append(char(71));
    // Low byte first: 1000 (0x3E8) becomes E8 03 00 00. The unsigned cast keeps the shift well
    // defined for negative values.
    for (int shift = 0; shift < 32; shift += 8)
        items.append(char((uint32_t(value) >> shift) & 0xFF));
}

ObjectRecord::ObjectRecord(int type, uint32_t handle, const QVector<ExtendedData> &extendedData)
    : m_type(type), m_handle(handle)
{
    data.writeH(OwnHandle, handle);
    for (const ExtendedData &block : extendedData) {
        // A size of 0 marks the end of the extended data, so a block needs at least one item.
        data.writeBS(block.items.size());
        data.writeH(HardPointer, block.application);
        for (char byte : block.items)
            data.writeRC(uint8_t(byte));
    }
    data.writeBS(0); // end of the extended data
}

void ObjectRecord::writeCommonObject(uint32_t owner, const QVector<uint32_t> &reactors)
{
    data.writeBL(uint32_t(reactors.size()));
    data.writeB(true); // no extension dictionary
    handles.writeH(SoftPointer, owner);
    for (uint32_t reactor : reactors)
        handles.writeH(SoftPointer, reactor);
}

void ObjectRecord::writeCommonEntity(const EntityCommon &common)
{
    data.writeB(false); // no proxy graphics
    data.writeBB(common.ownerMode);
    data.writeBL(0); // reactors
    data.writeB(true);
    data.writeENC(common.color);
    data.writeBD(common.lineTypeScale);
    data.writeBB(common.lineTypeFlags);
    data.writeBB(0); // plot style by layer
    data.writeBS(0); // visible
    data.writeRC(LineWeightByLayer);
    // The owner handle is written only in the mode that calls for it; layer and line type follow
    // in this fixed order.
    if (common.ownerMode == OwnedByHandle)
        handles.writeH(SoftPointer, common.owner);
    handles.writeH(HardPointer, common.layer);
    if (common.lineTypeFlags == LineTypeByHandle)
        handles.writeH(HardPointer, common.lineType);
}

void ObjectRecord::writeTableRecordStart(const QByteArray &name)
{
    data.writeTV(name);
    data.writeB(true); // AutoCAD sets the 64-flag on every record
    data.writeBS(0);
    data.writeB(false);
    handles.writeH(HardPointer, 0);
}

void EncodedRecords::append(const ObjectRecord &record)
{
    const int offset = m_bytes.size();
    m_bytes += record.encode();
    m_entries.append({ record.handle(), offset, m_bytes.size() - offset });
}

QByteArray ObjectRecord::encode() const
{
    BitWriter record;
    record.writeBS(m_type);
    // The handle stream starts this many bits after the type's first bit.
    const qint64 dataBits = record.bitCount() + 32 + data.bitCount();
    // The 32 is this field itself: 10 bits of type and 100 of data give 142.
    record.writeRL(uint32_t(dataBits));
    record.append(data);
    record.append(handles);
    record.padToByte(true);
    const int size = int(record.bitCount() / 8);
    QByteArray out;
    out.reserve(4 + size + 2); // MS, record, CRC
    appendModularShort(out, uint32_t(size));
    record.appendBytesTo(out);
    // Taken before the checksum is appended, so it covers the size prefix and the record.
    const uint16_t crc = crc16(out);
    out.append(char(crc & 0xFF));
    out.append(char(crc >> 8));
    return out;
}

} // namespace dwg
