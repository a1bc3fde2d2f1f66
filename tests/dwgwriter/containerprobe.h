#ifndef CONTAINERPROBE_H
#define CONTAINERPROBE_H

// A minimal AC1018 container reader for checking the writer: it undoes what
// the writer does (header block, page map, section info, page sealing,
// compression) and says where anything does not add up.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

#include <utility>

namespace probe {

// Decodes one compressed page stream; empty and `error` set on a bad stream.
QByteArray decompress(const QByteArray &stream, int expectedSize, QString *error);

uint32_t readRL(const QByteArray &bytes, int at);

struct PageInfo
{
    uint32_t number = 0;
    uint32_t address = 0;
    uint32_t size = 0;
};

struct SectionInfo
{
    QByteArray name;
    uint64_t size = 0;
    uint32_t pageSize = 0;
    uint32_t compressed = 0;
    uint32_t id = 0;
    QVector<uint32_t> pages;
    QVector<uint32_t> storedSizes;
};

struct Container
{
    QByteArray headerBlock; // decrypted 0x6C bytes
    QVector<PageInfo> pages;
    QVector<SectionInfo> sections;
    QMap<QByteArray, QByteArray> data; // section name -> plaintext
};

// Reads the whole container; false with `error` at the first inconsistency.
bool readContainer(const QByteArray &file, Container *container, QString *error);

// One entry of the preview's table: what it holds (1 header data, 2 BMP,
// 3 WMF, 6 PNG), where it lies in the file and how long it is.
struct PreviewEntry
{
    uint8_t code = 0;
    uint32_t address = 0;
    uint32_t size = 0;
    QByteArray data;
};

// Reads the AcDb:Preview section of a read container: sentinels, overall
// size and the entries, whose file offsets must point into this section.
bool readPreview(const QByteArray &file, const Container &container, QVector<PreviewEntry> *entries,
                 QString *error);

// Bit reader for object records.
class BitReader
{
public:
    explicit BitReader(const QByteArray &bytes = {}, qint64 bit = 0)
        : m_bytes(bytes), m_bit(bit) { }
    unsigned bits(int count);
    int bs();
    uint32_t bl();
    uint32_t rl();
    double bd();
    double rd();
    QByteArray tv();
    // Returns the handle value; the code goes to *code.
    uint32_t h(unsigned *code = nullptr);
    qint64 position() const { return m_bit; }
    bool overrun() const { return m_bit > qint64(m_bytes.size()) * 8; }

private:
    QByteArray m_bytes;
    qint64 m_bit;
};

// One object record of a decoded objects section, as far as the checks need it.
struct RecordView
{
    int type = 0;
    uint32_t handle = 0;
    uint32_t bitSize = 0;
    QByteArray data; // data part without MS and CRC
    bool crcValid = false;
};
RecordView recordAt(const QByteArray &objects, int offset);

// Object map: handle -> offset, pages checked for size and CRC.
bool readObjectMap(const QByteArray &section, QVector<std::pair<uint32_t, uint32_t>> *entries,
                   QString *error);

} // namespace probe

#endif
