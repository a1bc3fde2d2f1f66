// The test DWG reader, proven on AutoCAD-written AC1018 drawings before it judges our own.
#include "dwgcheckreader.h"
#include "dwgobjects.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <QtTest>

#include <QTextCodec>

#include <cmath>
#include <cstring>
#include <functional>

using namespace dwgcheck;

namespace {

QString samplesDir()
{
    // The directory comes from a macro that must expand to a string literal at compile time, since
    // QStringLiteral does not accept a run-time value.
    return QStringLiteral(STRELK_SHARED_DIR) + QStringLiteral("/dwg-samples");
}

QByteArray hex(const char *text)
{
    // QByteArray::fromHex skips characters that are not hex digits, so the byte strings in the
    // tests may contain spaces for grouping.
    return QByteArray::fromHex(QByteArray(text));
}

// Half a unit of the last digit printed: "8.2931" -> 0.00005.
double toleranceOf(const QString &number)
{
    const int dot = number.indexOf(QLatin1Char('.'));
    // For "8.2931" the dot is at 1 and the length is 6, which leaves 4 decimals. A number without
    // a dot has 0 decimals and so a tolerance of 0.5.
    const int decimals = dot < 0 ? 0 : number.size() - dot - 1;
    return 0.5 * std::pow(10.0, -decimals);
}

// The property list AutoCAD printed beside a sample: name -> value text.
QMap<QString, QString> readListing(const QString &path)
{
    // An unreadable file gives an empty map instead of an error. listedEntity() catches that by
    // requiring the Handle property first.
    QMap<QString, QString> properties;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return properties;
    // Matches lines such as "; Radius (RO) = 8.2931". Group 2 is the optional read-only mark,
    // which is why the value is taken from group 3. Headings and other lines do not match and are
    // dropped.
    static const QRegularExpression line(QStringLiteral("^;\\s+(\\w+)( \\(RO\\))? = (.*)$"));
    for (const QString &text : QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(text.trimmed());
        if (m.hasMatch())
            properties.insert(m.captured(1), m.captured(3).trimmed());
    }
    return properties;
}

QStringList numbersOf(const QString &value)
{
    // "(1.0 2.0 0.0)" gives three strings. They are kept as text because toleranceOf() needs the
    // number of printed decimals, which a double would lose.
    QString inner = value;
    inner.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    return inner.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QVector<double> pointValues(const Point &p)
{
    return { p.x, p.y, p.z };
}

// The returned reference is the caller's storage itself. Each further call with the same storage
// overwrites what earlier references show, so finish checking one record before decoding the next.
const DwgObject &decodeStandalone(const QByteArray &record, quint64 handle, DwgObject *storage)
{
    // An empty document supplies no classes or header values, so the record must decode from its
    // own bytes alone.
    Document empty;
    *storage = decodeObject(record, 0, handle, empty, nullptr);
    return *storage;
}

// Writes DWG bit codes, so that records of kinds no AutoCAD sample holds can be put together
// field by field and handed to the reader.
class BitWriter
{
public:
    // Grows by one zero byte whenever the position reaches a byte boundary.
    QByteArray bytes;
    // The exact write position, which is also the number of bits written. bytes.size() only gives
    // it rounded up to whole bytes, so the bit size of a record has to be taken from here.
    qint64 bits = 0;

    void bit(int b)
    {
        // New bytes start as zero, so only 1 bits need a write. Bits fill a byte from the top: at
        // position 10 the target is byte 1 with mask 0x80 >> 2 = 0x20.
        if (bits % 8 == 0)
            bytes.append('\0');
        if (b)
            bytes[int(bits / 8)] = char(bytes[int(bits / 8)] | (0x80 >> (bits % 8)));
        ++bits;
    }
    void raw(quint64 v, int n)
    {
        // Sends the low n bits, highest first: raw(2, 2) writes 1 and then 0. Bits of v above n
        // are ignored.
        for (int i = n - 1; i >= 0; --i)
            bit(int((v >> i) & 1));
    }
    void rc(int v) { raw(quint64(v & 0xFF), 8); }
    // Low byte first: 0x1234 is written as 34 12. rc() masks its argument, so the first call needs
    // no mask of its own.
    void rs(int v)
    {
        rc(v);
        rc(v >> 8);
    }
    // Low word first, each word low byte first: 0x01020304 becomes 04 03 02 01.
    void rl(quint32 v)
    {
        rs(int(v & 0xFFFF));
        rs(int(v >> 16));
    }
    void rd(double d)
    {
        // memcpy takes the exact bit image of the double. The shifts then send its lowest byte
        // first on a host of either byte order.
        quint64 image;
        std::memcpy(&image, &d, 8);
        for (int i = 0; i < 8; ++i)
            rc(int(image >> (8 * i)));
    }
    void bb(int v) { raw(quint64(v), 2); }
    // Picks the shortest form by a two-bit code: 2 for zero, 3 for 256, 1 for one byte, 0 for the
    // full 16 bits. A colour of 256 thus takes 2 bits, 150 takes 10 and 1000 takes 18.
    void bs(int v)
    {
        // Reduces negative input to its 16-bit image first, so -1 becomes 65535 and is written in
        // full instead of falling into the one-byte branch.
        v &= 0xFFFF;
        if (v == 0) {
            bb(2);
        } else if (v == 256) {
            bb(3);
        } else if (v < 256) {
            bb(1);
            rc(v);
        } else {
            bb(0);
            rs(v);
        }
    }
    // Works like bs() but has no short code for 256, which here takes the full 32 bits.
    void bl(quint32 v)
    {
        if (v == 0) {
            bb(2);
        } else if (v < 256) {
            bb(1);
            rc(int(v));
        } else {
            bb(0);
            rl(v);
        }
    }
    // Zero and one take 2 bits, other values 66. Exact comparison is right here, because only a
    // value equal to the constant may be replaced by its code. Negative zero compares equal to
    // zero and is written as plain zero.
    void bd(double d)
    {
        if (d == 0.0) {
            bb(2);
        } else if (d == 1.0) {
            bb(1);
        } else {
            bb(0);
            rd(d);
        }
    }
    // Uses just two of the four codes: 0 when the value equals the default, 3 followed by the
    // whole double otherwise. The reader has to know the same default, for example the insertion x
    // for the alignment x.
    void dd(double v, double def)
    {
        if (v == def) {
            bb(0);
        } else {
            bb(3);
            rd(v);
        }
    }
    void p3(const Point &p)
    {
        bd(p.x);
        bd(p.y);
        bd(p.z);
    }
    // Zero thickness is a single 1 bit. Otherwise a 0 bit is followed by the value in bd() form.
    void bt(double t)
    {
        if (t == 0.0) {
            bit(1);
        } else {
            bit(0);
            bd(t);
        }
    }
    // The usual normal (0, 0, 1) shrinks to a single 1 bit. Any other direction costs a 0 bit and
    // three coded doubles.
    void be(const Point &p)
    {
        if (p.x == 0 && p.y == 0 && p.z == 1) {
            bit(1);
        } else {
            bit(0);
            p3(p);
        }
    }
    void tv(QByteArray text)
    {
        // Empty text is just a zero length with no terminator.
        if (text.isEmpty()) {
            bs(0);
            return;
        }
        // The stored length counts the terminating zero: "N" is written as length 2, then 4E 00.
        // The parameter is taken by value because it is extended here.
        text.append('\0');
        bs(text.size());
        for (char c : qAsConst(text))
            rc(c);
    }
    void h(int code, quint64 value)
    {
        // One leading byte holds the code in its high half and the number of value bytes in its
        // low half, then the value follows with its highest byte first. h(5, 0x2A) gives 51 2A,
        // h(4, 0x1BD) gives 42 01 BD, and a null handle is the single byte 50.
        int length = 0;
        for (quint64 v = value; v; v >>= 8)
            ++length;
        rc(code << 4 | length);
        for (int i = length - 1; i >= 0; --i)
            rc(int(value >> (8 * i)));
    }
};

// The description buildRecord() turns into bytes. The fields after the two callbacks, apart from
// owner, matter only when entity is set. Left alone, they describe a model-space entity with
// colour and lineweight taken from its layer.
struct RecordParts
{
    int type = 0;
    quint64 handle = 0;
    std::function<void(BitWriter &)> data; // after EED and common data
    std::function<void(BitWriter &)> handles; // after the common handles
    bool entity = false;
    int entmode = 2;
    // Written for non-entities and for entities with entmode 0. For other entities the value is
    // ignored, because their record has no owner handle.
    quint64 owner = 0;
    quint64 layer = 0;
    int color = 256;
    double linetypeScale = 1;
    quint64 linetype = 0; // handle given: flags 3
};

// MS size, type, bit size, own handle, no EED, common data, fields, handles, 1-bit padding, CRC.
QByteArray buildRecord(const RecordParts &parts)
{
    BitWriter w;
    w.bs(parts.type);
    // The bit size is unknown until the data has been written, so its place is remembered and
    // filled with zeros for now. The type before it has a variable length: type 15 takes 10 bits,
    // which puts the size field at bit 10, in the middle of a byte.
    const qint64 sizeAt = w.bits;
    w.rl(0);
    w.h(0, parts.handle);
    // A zero size ends the list of extended data, so none is present.
    w.bs(0);
    if (parts.entity) {
        w.bit(0);
        w.bb(parts.entmode);
        // No reactors and, by the following 1 bit, no extension dictionary. The handle part below
        // therefore contains neither, and changing one side without the other would shift all
        // later handles.
        w.bl(0);
        w.bit(1);
        w.bs(parts.color);
        w.bd(parts.linetypeScale);
        // Must agree with the handle part: flag 3 promises a linetype handle, which is written
        // after the layer under the same condition.
        w.bb(parts.linetype ? 3 : 0);
        w.bb(0);
        w.bs(0);
        // Lineweight ByLayer, the value that entity records of the sample drawing also carry.
        w.rc(0x1D);
    } else {
        w.bl(0);
        w.bit(1);
    }
    // Both callbacks may be left unset, as for SEQEND, and calling an empty std::function would
    // throw.
    if (parts.data)
        parts.data(w);
    // Taken before the first handle, because the bit size covers everything from the type to the
    // end of the data and also tells the reader where the handles begin.
    const quint32 bitSize = quint32(w.bits);
    // Code 4 marks the owner. An entity in model or paper space has no such handle, since its
    // entmode already names the owner.
    if (!parts.entity || parts.entmode == 0)
        w.h(4, parts.owner);
    if (parts.entity) {
        w.h(5, parts.layer);
        if (parts.linetype)
            w.h(5, parts.linetype);
    }
    if (parts.handles)
        parts.handles(w);
    while (w.bits % 8)
        w.bit(1);
    // Encodes the size into a separate writer starting at bit 0, so that its 32 bits can be copied
    // to an unaligned place one by one.
    BitWriter size;
    size.rl(bitSize);
    for (int i = 0; i < 32; ++i) {
        const qint64 at = sizeAt + i;
        // Both sides count bits from the top of a byte. With the field at bit 10, bit 0 of the
        // size goes to byte 1, mask 0x20, and bit 6 goes to byte 2, mask 0x80.
        const int b = (quint8(size.bytes[i / 8]) >> (7 - i % 8)) & 1;
        char &byte = w.bytes.data()[at / 8];
        byte = char(b ? (byte | (0x80 >> (at % 8))) : (byte & ~(0x80 >> (at % 8))));
    }
    QByteArray record;
    // The size counts the content without itself and the CRC, low byte first. Two bytes in this
    // plain form are right only below 0x8000 bytes, as the top bit would announce a further size
    // word.
    record.append(char(w.bytes.size() & 0xFF)).append(char(w.bytes.size() >> 8));
    record.append(w.bytes);
    // The CRC starts from 0xC0C1 and covers the size field as well as the content, so it has to be
    // computed after both are in place. It is appended low byte first.
    const quint16 crc = crc16(0xC0C1, record.constData(), record.size());
    record.append(char(crc & 0xFF)).append(char(crc >> 8));
    return record;
}

// Runs a described record through the reader: it is built, placed at offset 0 and decoded with the
// same handle that was written into it. Without a codec the tests use ASCII text only.
DwgObject decodeBuilt(const RecordParts &parts, QTextCodec *codec = nullptr)
{
    Document empty;
    return decodeObject(buildRecord(parts), 0, parts.handle, empty, codec);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. The order goes from checksums and single
// streams through hand-built records to whole drawings and then to damaged input, so the first
// failure points to the lowest broken layer.
class TestDwgReader : public QObject
{
    Q_OBJECT

private:
    Document loadSample(const QString &name);
    QVector<double> actualNumbers(const Document &doc, const DwgObject &o, const QString &property,
                                  bool *known);
    QString actualText(const Document &doc, const DwgObject &o, const QString &property,
                       bool *known);

private slots:
    void checkValues();
    void decompression_data();
    void decompression();
    void damagedStreams_data();
    void damagedStreams();
    void objectRecords();
    void textRecords_data();
    void textRecords();
    void polylineRecords();
    void tableRecords();

    void samples_data();
    void samples();
    void arcContainerNumbers();
    void listedEntity_data();
    void listedEntity();
    void standardContent();
    void largerDrawing();

    void notADrawing_data();
    void notADrawing();
    void truncatedFile();
    void flippedBits();
    void damagedPagesResealed();
    void damagedObjectRecords();
};

Document TestDwgReader::loadSample(const QString &name)
{
    return readDocumentFile(samplesDir() + QLatin1Char('/') + name);
}

void TestDwgReader::checkValues()
{
    // The usual check input for CRCs. The results for crc16 with seed 0 and for crc32 are the
    // published check values of CRC-16/ARC and CRC-32.
    const QByteArray digits("123456789");
    QCOMPARE(crc16(0, digits.constData(), digits.size()), quint16(0xBB3D));
    QCOMPARE(crc16(0xC0C1, digits.constData(), digits.size()), quint16(0x7E6C));
    QCOMPARE(crc32(digits.constData(), digits.size()), 0xCBF43926u);
    // An Adler-32 style pair of sums that starts from 0 instead of 1. The nine bytes add up to 477
    // = 0x01DD in the low half, and the running sums add up to 2325 = 0x0915 in the high half.
    QCOMPARE(pageChecksum(0, digits.constData(), digits.size()), 0x091501DDu);
    // The empty object-map page and its stored CRC.
    QCOMPARE(crc16(0xC0C1, "\x00\x02", 2), quint16(0x01D0));

    // The stream is tested at both ends: the first 16 bytes, and the 20 bytes from 0xEC, which end
    // exactly at 256.
    const QByteArray stream = headerXorStream(256);
    QCOMPARE(stream.left(16), hex("2923BE84E16CD6AE529049F1F1BBE9EB"));
    QCOMPARE(stream.mid(0xEC, 20), hex("F8466A0496730ED9162F6768D4F74A4AD0576876"));
    // The length is given so that the terminating zero belongs to the 12 bytes. XOR with the
    // stream hides the id: 'A' is 0x41, and 0x41 ^ 0x29 = 0x68, the first byte expected below.
    QByteArray id("AcFssFcAJMB\0", 12);
    for (int i = 0; i < id.size(); ++i)
        id[i] = char(id[i] ^ stream[i]);
    QCOMPARE(id, hex("6840F8F7922AB5EF18DD0BF1"));
}

void TestDwgReader::decompression_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("expected");

    // An opening byte below 0x10 gives the number of literals minus 3, so 01 means four. The bytes
    // 11 00 00 end the stream here and in the rows below.
    QTest::newRow("literal run") << hex("01") + "abcd" + hex("110000") << QByteArray("abcd");
    QByteArray longRun(23, 'x');
    // A zero length byte means that the length goes on in the next byte: 15 + 5 + 3 = 23 literals.
    QTest::newRow("extended literal length") << hex("0005") + longRun + hex("110000") << longRun;
    // 4C 00 copies (4 - 1) = 3 bytes. The distance is (0 << 2 | 3) + 1 = 4, so the copy starts at
    // the 'a'.
    QTest::newRow("short copy") << hex("01") + "abcd" + hex("4C00110000") << QByteArray("abcdabc");
    // The lowest two bits of the opcode count literals that follow the copy directly: 4E is 4C
    // with a count of 2, hence "xy".
    QTest::newRow("short copy with two literals")
        << hex("01") + "abcd" + hex("4E00") + "xy" + hex("110000") << QByteArray("abcdabcxy");
    // 28 gives a length of 8 + 2 = 10 at distance 1. The source overlaps the output, so the copy
    // must go byte by byte and repeat the last 'd'. A block copy would read bytes not yet written.
    QTest::newRow("overlapping medium copy")
        << hex("01") + "abcd" + hex("280000110000") << QByteArray("abcd") + QByteArray(10, 'd');
    // With a count of 0 in the low bits, the next byte may open a literal run as at the start of
    // the stream: 01 means the four bytes "wxyz".
    QTest::newRow("copy then literal run")
        << hex("01") + "abcd" + hex("4C0001") + "wxyz" + hex("110000") << QByteArray("abcdabcwxyz");
    // Zero padding as a writer emits it: one literal zero repeated by an extended medium copy.
    QTest::newRow("extended medium copy") << hex("01") + QByteArray("abc\0", 4)
            + hex("20050000110000") << QByteArray("abc") + QByteArray(1 + 38, '\0');
    // 0x4004 bytes are just enough for a long copy, whose smallest distance of 0x4000 then reaches
    // back to index 4.
    QByteArray far(0x4004, '\0');
    // The term i * 7 repeats every 256 bytes, and i / 256 shifts each block by one more. A
    // distance that is wrong by a whole number of blocks therefore also gives different bytes.
    for (int i = 0; i < far.size(); ++i)
        far[i] = char(i * 7 + i / 256);
    // literal length 0x4004 = 18 + 255 * 64 + 50; then a copy from 0x4000 back
    QTest::newRow("long copy") << QByteArray(65, '\0') + char(50) + far + hex("120000110000")
                               << far + far.mid(4, 4);
}

void TestDwgReader::decompression()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, expected);
    QString error;
    // The expected size is the output limit. Error text and content are both checked, because a
    // stream might give the right bytes and still end wrongly.
    const QByteArray out = decompressR2004(stored, expected.size(), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(out, expected);
}

void TestDwgReader::damagedStreams_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("expectedSize");

    QTest::newRow("empty") << QByteArray() << 16;
    // 05 announces 5 + 3 = 8 literals, but only three bytes follow.
    QTest::newRow("literal run cut short") << hex("05") + "abc" << 16;
    QTest::newRow("no terminator") << hex("01") + "abcd" << 16;
    // 4C 01 has the distance (1 << 2 | 3) + 1 = 8 while only 4 bytes have been written.
    QTest::newRow("copy from before the start") << hex("01") + "abcd" + hex("4C01110000") << 16;
    // 3F asks for 31 + 2 = 33 more bytes after the first 4, far past the limit of 16.
    QTest::newRow("copy beyond the page") << hex("01") + "abcd" + hex("3F0000110000") << 16;
    QTest::newRow("literal beyond the page")
        << hex("0F") + QByteArray(18, 'a') + hex("110000") << 16;
    // Each zero byte adds 255 to the length and asks for another byte. The input ends before a
    // nonzero byte closes the length, so the reader has to watch the end of input in that loop
    // too.
    QTest::newRow("endless length") << hex("20") + QByteArray(64, '\0') << 16;
    // 4D 00 copies and then takes one literal, "x". After such literals an opcode must follow, but
    // 01 is the opening of a literal run and so not valid there.
    QTest::newRow("literal run after literals")
        << hex("01") + "abcd" + hex("4D00") + "x" + hex("01") << 16;
}

void TestDwgReader::damagedStreams()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, expectedSize);
    QString error;
    const QByteArray out = decompressR2004(stored, expectedSize, &error);
    // Two guarantees are tested: damage is always reported for these rows, and the output never
    // grows past the limit, whatever length the stream claims.
    QVERIFY(!error.isEmpty());
    QVERIFY(out.size() <= expectedSize);
}

// Records of Arc.dwg, byte for byte, decoded on their own.
void TestDwgReader::objectRecords()
{
    DwgObject storage;
    // The size 0x0011 = 17 plus two size bytes and two CRC bytes gives the 21 bytes of this
    // record.
    const DwgObject &control
        = decodeStandalone(hex("11004C124000000040 6A80A010AE988F98AC7F5F0D"), 0x1, &storage);
    QVERIFY2(control.decoded, qPrintable(control.problem));
    QVERIFY(control.crcOk);
    QCOMPARE(control.typeName, QStringLiteral("BLOCK_CONTROL"));
    QCOMPARE(control.integer(QStringLiteral("count")), 1);
    // The count covers only this list. Model space and paper space follow as separate handles with
    // code 3, while the entry has code 2.
    QCOMPARE(control.refs(QStringLiteral("entries")), QVector<quint64>({ 0x5D }));
    QCOMPARE(control.handleCodes.value(QStringLiteral("entries")), 2);
    QCOMPARE(control.ref(QStringLiteral("modelSpace")), quint64(0x1F));
    QCOMPARE(control.handleCodes.value(QStringLiteral("modelSpace")), 3);
    QCOMPARE(control.ref(QStringLiteral("paperSpace")), quint64(0x58));
    QCOMPARE(control.owner, quint64(0));

    const DwgObject &placeholder
        = decodeStandalone(hex("0C005411C000000043E40700821D763B"), 0xF, &storage);
    QVERIFY2(placeholder.decoded, qPrintable(placeholder.problem));
    // Type 80 has a fixed number in this format, so the record decodes without a class list.
    QCOMPARE(placeholder.type, 80);
    QCOMPARE(placeholder.owner, quint64(0xE)); // code 8: own handle - 1
    QCOMPARE(placeholder.reactors, QVector<quint64>({ 0xE }));

    const DwgObject &endblk
        = decodeStandalone(hex("0D0041550000000048657421D5110F1A72"), 0x21, &storage);
    QVERIFY2(endblk.decoded, qPrintable(endblk.problem));
    QCOMPARE(endblk.typeName, QStringLiteral("ENDBLK"));
    // Mode 2 puts the ENDBLK in model space, so the record holds no owner handle and its first
    // handle is the layer.
    QCOMPARE(endblk.entmode, 2);
    QCOMPARE(endblk.layer, quint64(0x10));
    QCOMPARE(endblk.color.index, 256);
    QCOMPARE(endblk.lineweight, 0x1D);

    const QByteArray arcRecord = hex(
        "38 00 44 6A 80 40 00 00 80 6F 65 74 21 D2 C2 97 A4 F1 F4 C4 CB 00 EB BC B6 4E FE BE 1A 40"
        "8F 44 B6 5F 91 09 62 04 0C 98 52 D8 35 F5 04 00 40 3A 2C E3 48 75 93 3E 0F D4 44 3F FD "
        "67");
    const DwgObject &arc = decodeStandalone(arcRecord, 0x1BD, &storage);
    QVERIFY2(arc.decoded, qPrintable(arc.problem));
    // The content has 56 bytes, that is 448 bits. The data ends at bit 426, and the remaining 22
    // bits hold the handles and the padding.
    QCOMPARE(arc.bitSize, 426u);
    QCOMPARE(arc.crcStored, quint16(0x67FD));
    QCOMPARE(arc.entmode, 2);
    QCOMPARE(arc.layer, quint64(0x10));
    // QCOMPARE on doubles allows a small relative difference, which would hide a misread low bit.
    // Comparing the raw 64-bit images demands each bit.
    auto bitsOf = [](double v) {
        quint64 raw;
        std::memcpy(&raw, &v, 8);
        return raw;
    };
    const Point center = arc.point(QStringLiteral("center"));
    QCOMPARE(bitsOf(center.x), Q_UINT64_C(0xc032317d3ce9a5b0));
    QCOMPARE(bitsOf(center.y), Q_UINT64_C(0x401abefe4eb6bceb));
    QCOMPARE(center.z, 0.0);
    QCOMPARE(bitsOf(arc.real(QStringLiteral("radius"))), Q_UINT64_C(0x40209610f9654bf4));
    QCOMPARE(bitsOf(arc.real(QStringLiteral("startAngle"))), Q_UINT64_C(0x400004f535d85298));
    QCOMPARE(bitsOf(arc.real(QStringLiteral("endAngle"))), Q_UINT64_C(0x3ff84cd6218db3e8));

    // A flipped bit in the data is caught by the record's CRC.
    QByteArray damaged = arcRecord;
    // Byte 20 lies inside the content, after the two size bytes, so the size still fits and only
    // the CRC can tell. The assignment above made a copy, and writing here leaves arcRecord
    // intact.
    damaged[20] = char(damaged[20] ^ 0x10);
    QVERIFY(!decodeStandalone(damaged, 0x1BD, &storage).crcOk);
    // A record cut short is reported, not read past its end.
    QVERIFY(!decodeStandalone(arcRecord.left(30), 0x1BD, &storage).decoded);
    // Only 28 of the 56 announced content bytes are there, and the failure must come with a
    // message.
    QVERIFY(!decodeStandalone(arcRecord.left(30), 0x1BD, &storage).problem.isEmpty());
}

void TestDwgReader::textRecords_data()
{
    QTest::addColumn<int>("dataFlags");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // A set bit in the data flags means the field is left out. 0xFF stores none of the optional
    // fields, so the reader has to supply their defaults. 0x35 clears the bits 0x02, 0x08, 0x40
    // and 0x80, which stores the alignment point, rotation, horizontal and vertical alignment.
    QTest::newRow("left on the baseline")
        << 0xFF << 0.0 << 0 << 0 << QByteArray("N") << QStringLiteral("N");
    // An aligned text keeps its alignment point; here it equals the insertion point.
    QTest::newRow("centred at the top, rotated")
        << 0x35 << 0.5 << 1 << 3 << QByteArray("30") << QStringLiteral("30");
    // Four GBK bytes become two characters, so this row fails if the codec is ignored or the bytes
    // are counted as characters.
    QTest::newRow("right, bottom, GBK")
        << 0x35 << 0.0 << 2 << 1 << QByteArray("\xD1\xD2\xCA\xAF") << QString::fromUtf8("岩石");
    QTest::newRow("empty text") << 0xFF << 0.0 << 0 << 0 << QByteArray() << QString();
}

void TestDwgReader::textRecords()
{
    QFETCH(int, dataFlags);
    QFETCH(double, rotation);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Both coordinates are exact in binary, and the signs differ so that swapped axes would show.
    const Point at { 12.5, -3.25, 0 };
    RecordParts parts;
    parts.type = 1;
    parts.handle = 0x3A;
    parts.entity = true;
    parts.layer = 0x29;
    // The fields must be written in the order the reader takes them, since nothing in the record
    // names a field. The lambda captures by reference and runs inside decodeBuilt(), while the
    // fetched values are still alive.
    parts.data = [&](BitWriter &w) {
        w.rc(dataFlags);
        w.rd(at.x);
        w.rd(at.y);
        // Each coordinate is coded against the insertion point. Being equal, both shrink to the
        // two-bit code 0, which tests that the reader uses the insertion point as the default.
        if (!(dataFlags & 0x02)) {
            w.dd(at.x, at.x);
            w.dd(at.y, at.y);
        }
        w.be({ 0, 0, 1 });
        w.bt(0);
        if (!(dataFlags & 0x08))
            w.rd(rotation);
        // The height has no flag bit and is always stored. The width factor is omitted in all
        // rows, and its default of 1.0 is expected below.
        w.rd(2.5);
        w.tv(bytes);
        if (!(dataFlags & 0x40))
            w.bs(horizontal);
        if (!(dataFlags & 0x80))
            w.bs(vertical);
    };
    parts.handles = [](BitWriter &w) { w.h(5, 0x2A); };
    const DwgObject o = decodeBuilt(parts, QTextCodec::codecForName("GBK"));
    QVERIFY2(o.decoded, qPrintable(o.problem));
    QCOMPARE(o.typeName, QStringLiteral("TEXT"));
    QCOMPARE(o.point(QStringLiteral("insertion")).x, at.x);
    QCOMPARE(o.point(QStringLiteral("insertion")).y, at.y);
    // Also holds for the rows that do not store an alignment point: the reader is expected to
    // report the insertion point for them.
    QCOMPARE(o.point(QStringLiteral("alignment")).x, at.x);
    QCOMPARE(o.point(QStringLiteral("alignment")).y, at.y);
    QCOMPARE(o.real(QStringLiteral("rotation")), rotation);
    QCOMPARE(o.real(QStringLiteral("height")), 2.5);
    QCOMPARE(o.real(QStringLiteral("widthFactor")), 1.0);
    QCOMPARE(o.text(QStringLiteral("text")), text);
    QCOMPARE(o.integer(QStringLiteral("horizontalAlignment")), horizontal);
    QCOMPARE(o.integer(QStringLiteral("verticalAlignment")), vertical);
    QCOMPARE(o.ref(QStringLiteral("style")), quint64(0x2A));
    QCOMPARE(o.handleCodes.value(QStringLiteral("style")), 5);
    QCOMPARE(o.layer, quint64(0x29));
    QCOMPARE(o.entmode, 2);
    QCOMPARE(o.color.index, 256);
}

void TestDwgReader::polylineRecords()
{
    RecordParts polyline;
    polyline.type = 15;
    polyline.handle = 0x30;
    polyline.entity = true;
    polyline.layer = 0x29;
    // Colour, scale and linetype differ from the defaults on purpose, so the longer codes are
    // used: a one-byte colour, a full double for the scale, and flag 3 with a handle.
    polyline.color = 150;
    polyline.linetypeScale = 0.25;
    polyline.linetype = 0x2D;
    polyline.data = [](BitWriter &w) {
        w.bs(0);
        w.bs(0);
        w.bd(0);
        w.bd(0);
        w.bt(0);
        w.bd(0);
        w.be({ 0, 0, 1 });
        // Counts the vertices only. Four handles follow below, and the last of them is the SEQEND.
        w.bl(3);
    };
    polyline.handles = [](BitWriter &w) {
        w.h(3, 0x31);
        w.h(3, 0x32);
        w.h(3, 0x33);
        w.h(3, 0x34);
    };
    const DwgObject p = decodeBuilt(polyline);
    QVERIFY2(p.decoded, qPrintable(p.problem));
    QCOMPARE(p.typeName, QStringLiteral("POLYLINE_2D"));
    QCOMPARE(p.integer(QStringLiteral("ownedCount")), 3);
    // The first three handles must end up here and the fourth in seqend. Reading one too many or
    // too few would show in both checks.
    QCOMPARE(p.refs(QStringLiteral("vertices")), QVector<quint64>({ 0x31, 0x32, 0x33 }));
    QCOMPARE(p.handleCodes.value(QStringLiteral("vertices")), 3);
    QCOMPARE(p.ref(QStringLiteral("seqend")), quint64(0x34));
    QCOMPARE(p.color.index, 150);
    QCOMPARE(p.linetypeScale, 0.25);
    QCOMPARE(p.linetypeFlags, 3);
    QCOMPARE(p.linetype, quint64(0x2D));

    RecordParts vertex;
    vertex.type = 10;
    vertex.handle = 0x31;
    vertex.entity = true;
    // Mode 0 makes buildRecord() write the owner handle, here the polyline 0x30.
    vertex.entmode = 0;
    vertex.owner = 0x30;
    vertex.layer = 0x29;
    double startWidth = -0.5; // negative: the end width equals it and is not stored
    // startWidth is captured by reference, so changing it later and building again gives the
    // second record without a new lambda.
    vertex.data = [&](BitWriter &w) {
        w.rc(0);
        w.p3({ 3.5, -1.25, 0 });
        w.bd(startWidth);
        // The sign decides the layout of the record: with a negative start width the next value is
        // already the bulge and not the end width.
        if (startWidth >= 0)
            w.bd(0.75);
        w.bd(0.0);
        w.bd(0.0);
    };
    DwgObject v = decodeBuilt(vertex);
    QVERIFY2(v.decoded, qPrintable(v.problem));
    QCOMPARE(v.typeName, QStringLiteral("VERTEX_2D"));
    QCOMPARE(v.owner, quint64(0x30));
    QCOMPARE(v.point(QStringLiteral("point")).x, 3.5);
    QCOMPARE(v.point(QStringLiteral("point")).y, -1.25);
    // The sign is only a mark, so the reader must return 0.5 for both widths and not -0.5.
    QCOMPARE(v.real(QStringLiteral("startWidth")), 0.5);
    QCOMPARE(v.real(QStringLiteral("endWidth")), 0.5);
    // A positive width has its own end width after it: 0.25 is followed by 0.75, and the two must
    // not be merged.
    startWidth = 0.25;
    v = decodeBuilt(vertex);
    QVERIFY2(v.decoded, qPrintable(v.problem));
    QCOMPARE(v.real(QStringLiteral("startWidth")), 0.25);
    QCOMPARE(v.real(QStringLiteral("endWidth")), 0.75);

    // Has no data or handle callbacks. The record consists of the common entity data, the owner
    // and the layer, and its data must end right after the common part.
    RecordParts seqend;
    seqend.type = 6;
    seqend.handle = 0x34;
    seqend.entity = true;
    seqend.entmode = 0;
    seqend.owner = 0x30;
    seqend.layer = 0x29;
    const DwgObject end = decodeBuilt(seqend);
    QVERIFY2(end.decoded, qPrintable(end.problem));
    QCOMPARE(end.owner, quint64(0x30));
}

// Records in the shape the drawing's own tables take: a shape-file style, a line type with an
// embedded shape, a layer with an ACI colour.
void TestDwgReader::tableRecords()
{
    // The four fields that open each of the three table records below, beginning with the name.
    auto common = [](BitWriter &w, const QByteArray &name) {
        w.tv(name);
        w.bit(1);
        w.bs(0);
        w.bit(0);
    };
    RecordParts style;
    style.type = 53;
    style.handle = 0x2B;
    style.owner = 3;
    style.data = [&](BitWriter &w) {
        common(w, "CPTYPX");
        // The bit that marks a shape file, followed by the one for vertical text. Setting them
        // differently shows whether the reader swaps them.
        w.bit(1);
        w.bit(0);
        w.bd(0);
        w.bd(1);
        w.bd(0);
        w.rc(0);
        w.bd(0);
        w.tv("ltypeshp.shx");
        w.tv("");
    };
    // A null handle still occupies its byte (50). Leaving it out would make the reader take
    // padding bits as a handle.
    style.handles = [](BitWriter &w) { w.h(5, 0); };
    const DwgObject s = decodeBuilt(style);
    QVERIFY2(s.decoded, qPrintable(s.problem));
    QCOMPARE(s.name, QStringLiteral("CPTYPX"));
    QCOMPARE(s.integer(QStringLiteral("shapeFile")), 1);
    QCOMPARE(s.integer(QStringLiteral("vertical")), 0);
    QCOMPARE(s.text(QStringLiteral("fontFile")), QStringLiteral("ltypeshp.shx"));
    QCOMPARE(s.text(QStringLiteral("bigFontFile")), QString());
    QCOMPARE(s.owner, quint64(3));

    RecordParts ltype;
    ltype.type = 57;
    ltype.handle = 0x2C;
    ltype.owner = 5;
    ltype.data = [&](BitWriter &w) {
        common(w, "CPTYBP");
        w.tv("cpty line __|__|__");
        w.bd(2.0);
        w.rc('A');
        // The number of elements. It governs both the loop of data fields below and the number of
        // style handles, so all three places must agree.
        w.rc(3);
        for (int i = 0; i < 3; ++i) {
            // Only the middle element carries a shape: number 130, y offset 0.5, scale 0.5 and
            // flags 4. Plain dashes stand on both sides, so a shift by one element would be
            // noticed.
            const bool shape = i == 1;
            w.bd(shape ? 0.0 : 1.0);
            w.bs(shape ? 130 : 0);
            // The two offsets are raw doubles of 64 bits each, while length, scale and rotation
            // around them use the short coded form.
            w.rd(0.0);
            w.rd(shape ? 0.5 : 0.0);
            w.bd(shape ? 0.5 : 1.0);
            w.bd(0.0);
            w.bs(shape ? 4 : 0);
        }
        // A text area of fixed size, present even though no element uses text. Without it the data
        // would end 2048 bits too early.
        for (int i = 0; i < 256; ++i)
            w.rc(0);
    };
    // One null handle comes first, then one style handle for each element in order. 0x2B therefore
    // belongs to the second element, and dashes without a style still have a null handle.
    ltype.handles = [](BitWriter &w) {
        w.h(5, 0);
        w.h(5, 0);
        w.h(5, 0x2B);
        w.h(5, 0);
    };
    const DwgObject l = decodeBuilt(ltype);
    QVERIFY2(l.decoded, qPrintable(l.problem));
    QCOMPARE(l.name, QStringLiteral("CPTYBP"));
    QCOMPARE(l.text(QStringLiteral("description")), QStringLiteral("cpty line __|__|__"));
    QCOMPARE(l.real(QStringLiteral("patternLength")), 2.0);
    QCOMPARE(l.ltypeElements.size(), 3);
    const LtypeElement &shape = l.ltypeElements[1];
    QCOMPARE(shape.length, 0.0);
    QCOMPARE(shape.shapeNumber, 130);
    QCOMPARE(shape.style, quint64(0x2B));
    QCOMPARE(shape.xOffset, 0.0);
    QCOMPARE(shape.yOffset, 0.5);
    QCOMPARE(shape.scale, 0.5);
    QCOMPARE(shape.rotation, 0.0);
    QCOMPARE(shape.flags, 4);
    QCOMPARE(l.ltypeElements[0].length, 1.0);
    QCOMPARE(l.ltypeElements[0].style, quint64(0));
    QCOMPARE(l.ltypeElements[2].length, 1.0);

    RecordParts layer;
    layer.type = 51;
    layer.handle = 0x29;
    layer.owner = 2;
    layer.data = [&](BitWriter &w) {
        common(w, "KSCPTY");
        w.bs(0x3F0);
        w.bs(0);
        // The colour is stored as an index of 0, a 32-bit value and a closing byte. The colour
        // number 7 sits in the lowest byte of the 32-bit value.
        w.bl(0xC3000007);
        w.rc(0);
    };
    // The order matters: a null handle, then the plot style 0xF, then the linetype 0x16. The
    // checks below would reveal a swap of the last two.
    layer.handles = [](BitWriter &w) {
        w.h(5, 0);
        w.h(5, 0xF);
        w.h(5, 0x16);
    };
    const DwgObject y = decodeBuilt(layer);
    QVERIFY2(y.decoded, qPrintable(y.problem));
    QCOMPARE(y.name, QStringLiteral("KSCPTY"));
    QCOMPARE(y.colorField(QStringLiteral("color")).rgb, 0xC3000007u);
    QCOMPARE(y.ref(QStringLiteral("plotstyle")), quint64(0xF));
    QCOMPARE(y.ref(QStringLiteral("linetype")), quint64(0x16));

    // One field too many: the data no longer ends at the bit size.
    RecordParts longer = layer;
    // Calls the layer's own callback through a reference, so layer must stay alive until the
    // record is built.
    longer.data = [&](BitWriter &w) {
        layer.data(w);
        w.bit(0);
    };
    // buildRecord() includes the extra bit in the bit size and computes a matching CRC, so the
    // record is intact as bytes. Only the comparison of the decoded end with the bit size can
    // notice it, which is why crcOk is still expected.
    const DwgObject wrong = decodeBuilt(longer);
    QVERIFY(!wrong.decoded);
    QVERIFY(wrong.crcOk);
    QVERIFY(wrong.problem.contains(QStringLiteral("bit size")));
}

// Has to be a macro: QSKIP returns from the function it stands in, so inside a helper it would
// leave only the helper. The do-while wrapper lets it be used as one statement with a semicolon.
#define REQUIRE_SAMPLES()                                                                          \
    do {                                                                                           \
        if (!QDir(samplesDir()).exists())                                                          \
            QSKIP(qPrintable(QStringLiteral("DWG sample folder %1 is absent").arg(samplesDir()))); \
    } while (false)

void TestDwgReader::samples_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("objects"); // as AutoCAD counted them in AcDb:ObjFreeSpace
    for (const char *name :
         { "Arc.dwg", "circle.dwg", "Line.dwg", "Polyline.dwg", "Text.dwg", "example_2004.dwg" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Container, sections and every object of every sample decode with all checks passing.
void TestDwgReader::samples()
{
    REQUIRE_SAMPLES();
    QFETCH(QString, file);
    const Document doc = loadSample(file);
    QVERIFY2(doc.ok, qPrintable(doc.error));
    QVERIFY2(doc.warnings.isEmpty(), qPrintable(doc.warnings.join(QLatin1Char('\n'))));

    const FileHeader &fh = doc.fileHeader;
    QCOMPARE(fh.version, QByteArray("AC1018"));
    QCOMPARE(fh.crcStored, fh.crcComputed);
    QVERIFY(fh.secondCopyMatches);
    QVERIFY(fh.fillerMatches);
    QCOMPARE(fh.codePage, 30); // ANSI_1252
    QCOMPARE(fh.pageCount, quint32(doc.pageMap.size()));
    // AutoCAD numbers the two system pages D+3 and D+4 after D data pages.
    const quint32 dataPages = fh.pageCount - 2;
    // With 18 pages there are 16 data pages, so the section info must be 16 + 3 = 19 and the page
    // map 16 + 4 = 20. Two numbers are thus skipped, and the highest id exceeds the page count by
    // two.
    QCOMPARE(fh.sectionInfoId, dataPages + 3);
    QCOMPARE(fh.pageMapId, dataPages + 4);
    QCOMPARE(fh.lastPageId, fh.pageMapId);
    QCOMPARE(fh.pageArraySize, fh.pageMapId);

    // Each compressed page decompresses to exactly one page size; sections are exactly sized.
    QStringList expectedSections = { QString(),
                                     QStringLiteral("AcDb:FileDepList"),
                                     QStringLiteral("AcDb:AppInfoHistory"),
                                     QStringLiteral("AcDb:AppInfo"),
                                     QStringLiteral("AcDb:Preview"),
                                     QStringLiteral("AcDb:SummaryInfo"),
                                     QStringLiteral("AcDb:RevHistory"),
                                     QStringLiteral("AcDb:AcDbObjects"),
                                     QStringLiteral("AcDb:ObjFreeSpace"),
                                     QStringLiteral("AcDb:Template"),
                                     QStringLiteral("AcDb:Handles"),
                                     QStringLiteral("AcDb:Classes"),
                                     QStringLiteral("AcDb:AuxHeader"),
                                     QStringLiteral("AcDb:Header") };
    QStringList names;
    // Starts above any id that can occur, so the first named section passes the descending test.
    quint32 previousId = 0xFFFF;
    for (const Section &s : doc.sections) {
        names << s.name;
        // The empty first description has id 0, the others count down to the header's 1.
        QVERIFY(s.name.isEmpty() ? s.id == 0 : s.id < previousId);
        // The unnamed section is left out, as its id of 0 would make the comparison fail for all
        // that follow.
        if (!s.name.isEmpty())
            previousId = s.id;
        // AutoCAD may list AcDb:Template with a size but no page.
        QCOMPARE(s.data.size(), s.pages.isEmpty() ? 0 : int(s.size));
        for (const SectionPage &p : s.pages) {
            QCOMPARE(p.storedSize, p.compressedSize);
            // Only compressed sections are held to the full page size of 0x7400 bytes. For others
            // the decompressed size is not compared.
            if (s.compressed == 2)
                QCOMPARE(p.decompressedSize, 0x7400);
            // Sizes on disk and addresses must both be multiples of 32 bytes.
            QCOMPARE(p.pageDiskSize % 0x20, 0u);
            QCOMPARE(p.address % 0x20, 0u);
        }
    }
    // example_2004 has no AcDb:FileDepList; the other ids stay as they are.
    for (const char *optional : { "AcDb:AppInfoHistory", "AcDb:FileDepList" })
        if (!names.contains(QLatin1String(optional)))
            expectedSections.removeOne(QLatin1String(optional));
    // Compares names and order together, so a missing, extra or misplaced section fails here. Only
    // the two optional names were allowed to drop out.
    QCOMPARE(names, expectedSections);
    QCOMPARE(doc.section(QStringLiteral("AcDb:Header"))->id, 1u);
    QCOMPARE(doc.sections.last().name, QStringLiteral("AcDb:Header"));

    QCOMPARE(doc.headerCrcStored, doc.headerCrcComputed);
    QCOMPARE(doc.headerTrailingBits, 5);
    QCOMPARE(doc.headerTrailingValue, 0x15u); // 1 0 1 0 1
    QCOMPARE(doc.classesCrcStored, doc.classesCrcComputed);
    // Classes are numbered from 500 without gaps, so a highest number of 516 means 516 - 499 = 17
    // classes.
    QCOMPARE(doc.classes.size(), doc.maxClassNumber - 499);
    QVERIFY(doc.objectMapCrcsOk);

    // Object map: ascending unique handles, one record for each, all below HANDSEED.
    QVERIFY(!doc.objects.isEmpty());
    QCOMPARE(doc.objects.size(), doc.objectMap.size());
    // A strictly rising order rules out duplicates as well, so no separate test for unique handles
    // is needed.
    for (int i = 1; i < doc.objectMap.size(); ++i)
        QVERIFY(doc.objectMap[i].first > doc.objectMap[i - 1].first);
    QCOMPARE(doc.badCrcObjects(), 0);
    // Every non-empty string counts its terminating zero.
    QCOMPARE(doc.headerUnterminatedStrings, 0);
    for (const DwgObject &o : doc.objects)
        QCOMPARE(o.unterminatedStrings, 0);
    // Every object of a type the reader knows decodes exactly to its bit size; the others are
    // kept with their type number and size.
    for (const DwgObject &o : doc.objects) {
        // A type the reader knows must decode, but an unknown type is accepted and then has to
        // meet the conditions below.
        QVERIFY2(o.decoded || !o.known,
                 qPrintable(
                     QStringLiteral("#%1 %2: %3").arg(o.handle, 0, 16).arg(o.typeName, o.problem)));
        if (!o.known) {
            // An unknown record must still keep a type and a size and name its type number in the
            // message, so that it is not lost silently.
            QVERIFY(o.type > 0);
            QVERIFY(o.dataSize > 0);
            QVERIFY(o.problem.contains(QString::number(o.type)));
        }
    }
    // Runs after the decode checks. The reference check skips undecoded objects, so on its own it
    // would say nothing about them.
    const QStringList references = checkReferences(doc);
    QVERIFY2(references.isEmpty(), qPrintable(references.join(QLatin1Char('\n'))));

    // Header variables the writer must set, as AutoCAD stores them.
    const QVariantMap &h = doc.header;
    QCOMPARE(h.value(QStringLiteral("ANGBASE")).toDouble(), 0.0);
    QCOMPARE(h.value(QStringLiteral("ANGDIR")).toInt(), 0);
    QCOMPARE(h.value(QStringLiteral("WORLDVIEW")).toInt(), 1);
    QCOMPARE(h.value(QStringLiteral("TILEMODE")).toInt(), 1);
    const char *controls[]
        = { "BLOCK_CONTROL_OBJECT", "LAYER_CONTROL_OBJECT", "STYLE_CONTROL_OBJECT",
            "LTYPE_CONTROL_OBJECT", "VIEW_CONTROL_OBJECT",  "UCS_CONTROL_OBJECT",
            "VPORT_CONTROL_OBJECT", "APPID_CONTROL_OBJECT", "DIMSTYLE_CONTROL_OBJECT" };
    // Runs parallel to the names above, position by position. The values are not consecutive,
    // since 4 is not used by a control object.
    const quint64 controlHandles[] = { 1, 2, 3, 5, 6, 7, 8, 9, 0xA };
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(h.value(QLatin1String(controls[i])).toULongLong(), controlHandles[i]);
        // The code says what kind of reference a handle is. The header refers to each control with
        // code 3.
        QCOMPARE(doc.headerHandleCodes.value(QLatin1String(controls[i])), 3);
    }
    QCOMPARE(h.value(QStringLiteral("DICTIONARY_NAMED_OBJECTS")).toULongLong(), quint64(0xC));
    QCOMPARE(doc.object(0x10)->name, QStringLiteral("0"));
    QCOMPARE(h.value(QStringLiteral("TEXTSTYLE")).toULongLong(), quint64(0x11));
    QCOMPARE(h.value(QStringLiteral("LTYPE_BYBLOCK")).toULongLong(), quint64(0x14));
    QCOMPARE(h.value(QStringLiteral("LTYPE_BYLAYER")).toULongLong(), quint64(0x15));
    QCOMPARE(h.value(QStringLiteral("LTYPE_CONTINUOUS")).toULongLong(), quint64(0x16));
    // HANDSEED is a plain number and not a reference to an object, hence code 0. The object it
    // names need not exist.
    QCOMPARE(doc.headerHandleCodes.value(QStringLiteral("HANDSEED")), 0);

    // The small sections repeat header values.
    const QVariantMap aux = doc.smallSections.value(QStringLiteral("AcDb:AuxHeader"));
    // FF 77 01 in Arc.dwg, FF 88 01 in example_2004.dwg
    const QByteArray magic = aux.value(QStringLiteral("magic")).toByteArray();
    // Only the first and last of the three bytes are fixed. The middle one differs between the
    // samples and is left unchecked.
    QCOMPARE(magic.size(), 3);
    QCOMPARE(quint8(magic[0]), quint8(0xFF));
    QCOMPARE(quint8(magic[2]), quint8(0x01));
    // The same seed and times are stored in several sections, each decoded by its own code, so
    // agreement also confirms the field positions in those sections.
    QCOMPARE(aux.value(QStringLiteral("handseed")).toULongLong(),
             h.value(QStringLiteral("HANDSEED")).toULongLong());
    QCOMPARE(aux.value(QStringLiteral("created")).toDouble(),
             h.value(QStringLiteral("TDCREATE")).toDouble());
    QCOMPARE(aux.value(QStringLiteral("updated")).toDouble(),
             h.value(QStringLiteral("TDUPDATE")).toDouble());
    QCOMPARE(aux.value(QStringLiteral("saves")), aux.value(QStringLiteral("savesAgain")));
    const QVariantMap summary = doc.smallSections.value(QStringLiteral("AcDb:SummaryInfo"));
    QCOMPARE(summary.value(QStringLiteral("created")).toDouble(),
             h.value(QStringLiteral("TDCREATE")).toDouble());
    QCOMPARE(summary.value(QStringLiteral("updated")).toDouble(),
             h.value(QStringLiteral("TDUPDATE")).toDouble());
    const QVariantMap preview = doc.smallSections.value(QStringLiteral("AcDb:Preview"));
    QVERIFY(preview.value(QStringLiteral("startSentinel")).toBool());
    QVERIFY(preview.value(QStringLiteral("endSentinel")).toBool());
    QVERIFY(preview.value(QStringLiteral("sizeMatches")).toBool());
    QCOMPARE(
        doc.smallSections.value(QStringLiteral("AcDb:RevHistory")).value(QStringLiteral("values")),
        QVariant(QVariantList({ 0u, 0u, 1u, 0u })));
    const QVariantMap freeSpace = doc.smallSections.value(QStringLiteral("AcDb:ObjFreeSpace"));
    QCOMPARE(freeSpace.value(QStringLiteral("updated")).toDouble(),
             h.value(QStringLiteral("TDUPDATE")).toDouble());
    QCOMPARE(freeSpace.value(QStringLiteral("values")),
             QVariant(QVariantList({ 0x32ull, 0x64ull, 0x200ull, 0xFFFFFFFFull })));
    QCOMPARE(doc.smallSections.value(QStringLiteral("AcDb:AppInfo"))
                 .value(QStringLiteral("name"))
                 .toString(),
             QStringLiteral("AppInfoDataList"));
}

// Arc.dwg, field by field as AutoCAD wrote it.
void TestDwgReader::arcContainerNumbers()
{
    REQUIRE_SAMPLES();
    QFile f(samplesDir() + QStringLiteral("/Arc.dwg"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(bytes.size(), 62825);
    // Thirteen bytes from offset 0x0B. They are compared directly with the file, before the reader
    // takes part.
    QCOMPARE(bytes.mid(0x0B, 13), hex("6803C0010000 1F081E00001F08"));
    const Document doc = readDocument(bytes);
    QVERIFY2(doc.ok, qPrintable(doc.error));
    const FileHeader &fh = doc.fileHeader;
    QCOMPARE(fh.crcStored, 0x171300D6u);
    QCOMPARE(fh.pageMapId, 0x14u);
    QCOMPARE(fh.pageMapAddress, quint64(0xF440));
    QCOMPARE(fh.sectionInfoId, 0x13u);
    QCOMPARE(fh.lastSectionEnd, quint64(0xF940));
    QCOMPARE(fh.secondHeaderAddress, quint64(0xF4FD));
    // The address in the header points past the 32-byte page header: the page begins at 0x1A0,
    // which the page map entry below confirms.
    QCOMPARE(fh.previewAddress, 0x1A0u + 0x20);
    QCOMPARE(fh.summaryInfoAddress, 0x120u);
    QCOMPARE(fh.appInfoAddress, 0x6DE0u);

    // Addresses follow from the sizes before them. The first page starts at 0x100 with 160 = 0xA0
    // bytes, so the second begins at 0x1A0.
    QCOMPARE(doc.pageMap.size(), 18);
    QCOMPARE(doc.pageMap.first().address, quint64(0x100));
    QCOMPARE(doc.pageMap.first().size, 160u);
    QCOMPARE(doc.pageMap[1].address, quint64(0x1A0));
    QCOMPARE(doc.pageMap[1].size, 27680u);
    QCOMPARE(doc.pageMap[15].number, 16);
    QCOMPARE(doc.pageMap[15].address, quint64(0xEDC0));
    // 654 compressed bytes and a 32-byte page header make 686, rounded up to the next multiple of
    // 32: 704.
    QCOMPARE(doc.pageMap[15].size, 704u);
    // The numbering jumps from 16 to 19, so a list index cannot be used to derive a page number.
    QCOMPARE(doc.pageMap[16].number, 19);
    QCOMPARE(doc.pageMap[17].number, 20);

    const Section *objects = doc.section(QStringLiteral("AcDb:AcDbObjects"));
    QVERIFY(objects);
    QCOMPARE(objects->size, quint64(0x23106));
    // 0x23106 bytes spread over pages of 0x7400 need five pages: four hold 0x1D000 bytes and the
    // fifth the rest.
    QCOMPARE(objects->pages.size(), 5);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(objects->pages[i].number, quint32(7 + i));
        QCOMPARE(objects->pages[i].offset, quint64(i * 0x7400));
    }
    const Section *header = doc.section(QStringLiteral("AcDb:Header"));
    QCOMPARE(header->pages.size(), 1);
    QCOMPARE(header->pages[0].number, 16u);
    QCOMPARE(header->pages[0].compressedSize, 654u);
    QCOMPARE(header->pages[0].headerChecksum, 0xB307CC5Bu);
    QCOMPARE(header->pages[0].dataChecksum, 0x6712C872u);
    QCOMPARE(header->size, quint64(578));
    QCOMPARE(doc.headerCrcStored, quint16(0x8FFA));
    QCOMPARE(doc.header.value(QStringLiteral("HANDSEED")).toULongLong(), quint64(0x261));

    QCOMPARE(doc.section(QStringLiteral("AcDb:Classes"))->size, quint64(1114));
    QCOMPARE(doc.classes.size(), 17);
    QCOMPARE(doc.maxClassNumber, 516);
    QCOMPARE(doc.classesCrcStored, quint16(0x709D));
    const QStringList firstClasses
        = { QStringLiteral("ACDBDICTIONARYWDFLT"), QStringLiteral("ACDBPLACEHOLDER"),
            QStringLiteral("LAYOUT"), QStringLiteral("DICTIONARYVAR") };
    // The position in the list fixes the class number, which is what object records store as their
    // type: the first class is 500.
    for (int i = 0; i < firstClasses.size(); ++i) {
        QCOMPARE(doc.classes[i].number, 500 + i);
        QCOMPARE(doc.classes[i].dxfName, firstClasses[i]);
        QCOMPARE(doc.classes[i].itemClassId, 0x1F3);
    }

    const QVariantMap summary = doc.smallSections.value(QStringLiteral("AcDb:SummaryInfo"));
    QCOMPARE(summary.value(QStringLiteral("lastSavedBy")).toString(), QStringLiteral("THEAI"));
    QCOMPARE(summary.value(QStringLiteral("title")).toString(), QString());
    QCOMPARE(doc.smallSections.value(QStringLiteral("AcDb:AppInfo"))
                 .value(QStringLiteral("strings"))
                 .toStringList()
                 .value(0),
             QStringLiteral("19.0.55.0.0"));
    const QVariantMap dependencies = doc.smallSections.value(QStringLiteral("AcDb:FileDepList"));
    QCOMPARE(dependencies.value(QStringLiteral("features")).toStringList(),
             QStringList({ QStringLiteral("Acad:Text"), QStringLiteral("Acad:PlotConfig") }));
    QCOMPARE(dependencies.value(QStringLiteral("files")).toStringList(),
             QStringList({ QStringLiteral("arial.ttf") }));
    const QVariantMap aux = doc.smallSections.value(QStringLiteral("AcDb:AuxHeader"));
    QCOMPARE(aux.value(QStringLiteral("dwgVersion")).toInt(), 0x1F);
    QCOMPARE(aux.value(QStringLiteral("saves")).toInt(), 51);
    QCOMPARE(aux.value(QStringLiteral("magic")).toByteArray(), hex("FF7701"));
    QCOMPARE(aux.value(QStringLiteral("savesPart1")).toInt(), 36);
    QCOMPARE(aux.value(QStringLiteral("savesPart2")).toInt(), 11);
    QCOMPARE(aux.value(QStringLiteral("savesDifference")).toInt(), 43);
    QCOMPARE(aux.value(QStringLiteral("handseed")).toInt(), 0x261);

    QCOMPARE(doc.objectMapPages, 1);
    const QByteArray handles = doc.section(QStringLiteral("AcDb:Handles"))->data;
    // The object map ends with an empty page: a size of 2, which counts only itself, and its CRC.
    // Both are stored high byte first, unlike the CRC of an object record.
    QCOMPARE(handles.right(4), hex("000201D0"));
    QCOMPARE(handles.mid(668, 2), hex("641D"));

    QCOMPARE(doc.objects.first().handle, quint64(1));
    // The first record does not start at 0, as four bytes stand before it in the section.
    QCOMPARE(doc.objects.first().offset, 4u);
    const DwgObject *arc = doc.object(0x1BD);
    QVERIFY(arc);
    // The same record that objectRecords() decodes alone: 56 bytes, 426 bits, CRC 0x67FD. Here it
    // is reached through the page map, the sections and the object map instead.
    QCOMPARE(arc->offset, 11831u);
    QCOMPARE(arc->dataSize, 56u);
    QCOMPARE(arc->bitSize, 426u);
    QCOMPARE(arc->crcStored, quint16(0x67FD));
}

void TestDwgReader::listedEntity_data()
{
    QTest::addColumn<QString>("name");
    // The names have no extension because each stands for a pair of files, the drawing and its
    // text listing.
    for (const char *name : { "Arc", "circle", "Line", "Polyline", "Text" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Turns a listed property into the numbers the drawing implies, either stored or computed from
// stored fields. The tests run from top to bottom, so a case bound to a type must stand before the
// general case of the same name. An unknown property sets *known to false, which keeps it apart
// from an empty result.
QVector<double> TestDwgReader::actualNumbers(const Document &doc, const DwgObject &o,
                                             const QString &property, bool *known)
{
    Q_UNUSED(doc)
    *known = true;
    const double pi = 3.14159265358979323846;
    const double r = o.real(QStringLiteral("radius"));
    const Point c = o.point(QStringLiteral("center"));
    const double start = o.real(QStringLiteral("startAngle"));
    const double end = o.real(QStringLiteral("endAngle"));
    // Adding two full turns keeps the argument of fmod positive when the arc passes angle 0. The
    // arc of the sample runs from about 2.002 to 1.519, so the difference of -0.484 becomes a
    // sweep of about 5.800.
    const double total = std::fmod(end - start + 4 * pi, 2 * pi);
    const Point p1 = o.point(QStringLiteral("start"));
    const Point p2 = o.point(QStringLiteral("end"));
    const Point xAxis = o.point(QStringLiteral("xAxisDirection"));

    if (property == QLatin1String("Center"))
        return pointValues(c);
    if (property == QLatin1String("Radius"))
        return { r };
    if (property == QLatin1String("Diameter"))
        return { 2 * r };
    if (property == QLatin1String("Circumference"))
        return { 2 * pi * r };
    if (property == QLatin1String("StartAngle"))
        return { start };
    if (property == QLatin1String("EndAngle"))
        return { end };
    if (property == QLatin1String("TotalAngle"))
        return { total };
    if (property == QLatin1String("ArcLength"))
        return { r * total };
    // The area between arc and chord, not the pie slice: for a half circle the sine is 0 and the
    // result is half the circle's area.
    if (property == QLatin1String("Area") && o.typeName == QLatin1String("ARC"))
        return { 0.5 * r * r * (total - std::sin(total)) };
    if (property == QLatin1String("Area") && o.typeName == QLatin1String("CIRCLE"))
        return { pi * r * r };
    // An arc stores no end points, so they are computed from centre, radius and angle. This must
    // come before the general StartPoint case, which reads stored points.
    if (property == QLatin1String("StartPoint") && o.typeName == QLatin1String("ARC"))
        return { c.x + r * std::cos(start), c.y + r * std::sin(start), c.z };
    if (property == QLatin1String("EndPoint") && o.typeName == QLatin1String("ARC"))
        return { c.x + r * std::cos(end), c.y + r * std::sin(end), c.z };
    if (property == QLatin1String("StartPoint"))
        return pointValues(p1);
    if (property == QLatin1String("EndPoint"))
        return pointValues(p2);
    if (property == QLatin1String("Delta"))
        return { p2.x - p1.x, p2.y - p1.y, p2.z - p1.z };
    if (property == QLatin1String("Length") && o.typeName == QLatin1String("LINE"))
        return { std::hypot(p2.x - p1.x, p2.y - p1.y, p2.z - p1.z) };
    // atan2 gives -pi to pi, while the listing counts from 0 to 2 pi. A line pointing straight
    // down gives -pi/2, which becomes 3 pi/2.
    if (property == QLatin1String("Angle"))
        return { std::fmod(std::atan2(p2.y - p1.y, p2.x - p1.x) + 2 * pi, 2 * pi) };
    if (property == QLatin1String("Coordinates")) {
        QVector<double> values;
        // The list is flat, x and y in turn without z, so three vertices give six numbers.
        for (const Point &p : o.vertices)
            values << p.x << p.y;
        return values;
    }
    // Lines have returned above, so this adds up the straight distances between neighbouring
    // vertices. The loop starts at 1, and fewer than two vertices give 0.
    if (property == QLatin1String("Length")) {
        double length = 0;
        for (int i = 1; i < o.vertices.size(); ++i)
            length += std::hypot(o.vertices[i].x - o.vertices[i - 1].x,
                                 o.vertices[i].y - o.vertices[i - 1].y);
        return { length };
    }
    if (property == QLatin1String("Area")) {
        // The shoelace sum, which is twice the signed area. The index wraps around so that the
        // last vertex joins the first. For the unit square the terms are 0, 1, 1 and 0, so the
        // area is 1. The absolute value makes the direction of travel irrelevant.
        double twice = 0;
        for (int i = 0; i < o.vertices.size(); ++i) {
            const Point &a = o.vertices[i];
            const Point &b = o.vertices[(i + 1) % o.vertices.size()];
            twice += a.x * b.y - b.x * a.y;
        }
        return { std::fabs(twice) / 2 };
    }
    if (property == QLatin1String("Closed"))
        return { (o.integer(QStringLiteral("flags")) & 512) ? 1.0 : 0.0 };
    if (property == QLatin1String("LinetypeGeneration"))
        return { (o.integer(QStringLiteral("flags")) & 256) ? 1.0 : 0.0 };
    if (property == QLatin1String("ConstantWidth"))
        return { o.real(QStringLiteral("constantWidth")) };
    if (property == QLatin1String("Elevation"))
        return { o.real(QStringLiteral("elevation")) };
    if (property == QLatin1String("Thickness"))
        return { o.real(QStringLiteral("thickness")) };
    if (property == QLatin1String("Extrusion"))
        return pointValues(o.point(QStringLiteral("extrusion")));
    if (property == QLatin1String("LinetypeScale"))
        return { o.linetypeScale };
    // Values from 0x1D up are the special ones: 0x1C - 0x1D = -1, 0x1E gives -2 and 0x1F gives -3.
    // Smaller values are returned as stored.
    if (property == QLatin1String("Lineweight")) // -1 ByLayer, -2 ByBlock, -3 default
        return { o.lineweight >= 0x1D ? double(0x1C - o.lineweight) : double(o.lineweight) };
    // The automation interface lists true as -1, not 1.
    if (property == QLatin1String("Visible"))
        return { o.invisible ? 0.0 : -1.0 };
    if (property == QLatin1String("HasExtensionDictionary"))
        return { o.xdictionary ? 1.0 : 0.0 };
    if (property == QLatin1String("InsertionPoint"))
        return pointValues(o.point(QStringLiteral("insertion")));
    if (property == QLatin1String("Height"))
        return { o.real(QStringLiteral("height")) };
    if (property == QLatin1String("Width"))
        return { o.real(QStringLiteral("rectWidth")) };
    // The rotation is not read as a number but taken from the direction of the text's x axis: (0,
    // 1) gives pi/2.
    if (property == QLatin1String("Rotation"))
        return { std::atan2(xAxis.y, xAxis.x) };
    if (property == QLatin1String("AttachmentPoint"))
        return { double(o.integer(QStringLiteral("attachment"))) };
    if (property == QLatin1String("DrawingDirection"))
        return { double(o.integer(QStringLiteral("drawingDirection"))) };
    if (property == QLatin1String("LineSpacingFactor"))
        return { o.real(QStringLiteral("lineSpacingFactor")) };
    if (property == QLatin1String("LineSpacingStyle"))
        return { double(o.integer(QStringLiteral("lineSpacingStyle"))) };
    // A height of 3 with factor 1 gives a distance of 5.
    if (property == QLatin1String("LineSpacingDistance")) // 5/3 of the height per line
        return { o.real(QStringLiteral("height")) * 5.0 / 3.0
                 * o.real(QStringLiteral("lineSpacingFactor")) };
    if (property == QLatin1String("BackgroundFill"))
        return { double(o.integer(QStringLiteral("backgroundFlags")) & 1) };
    *known = false;
    // Reached only by a property without a case above. The caller then fails the test, so a new
    // property in a listing cannot go unchecked.
    return {};
}

QString TestDwgReader::actualText(const Document &doc, const DwgObject &o, const QString &property,
                                  bool *known)
{
    *known = true;
    // Gives a readable text instead of dereferencing a null pointer when the record does not
    // exist. The comparison then fails and shows the handle.
    auto recordName = [&](quint64 handle) {
        const DwgObject *record = doc.object(handle);
        return record ? record->name : QStringLiteral("<missing #%1>").arg(handle, 0, 16);
    };
    if (property == QLatin1String("Handle"))
        return QString::number(o.handle, 16).toUpper();
    if (property == QLatin1String("Layer"))
        return recordName(o.layer);
    if (property == QLatin1String("Linetype")) {
        const QStringList special = { QStringLiteral("ByLayer"), QStringLiteral("ByBlock"),
                                      QStringLiteral("Continuous") };
        // Values 0 to 2 index the list directly. Only 3 comes with a handle, whose record supplies
        // the name.
        return o.linetypeFlags < 3 ? special[o.linetypeFlags] : recordName(o.linetype);
    }
    if (property == QLatin1String("ObjectName")) {
        static const QHash<QString, QString> classes
            = { { QStringLiteral("ARC"), QStringLiteral("AcDbArc") },
                { QStringLiteral("CIRCLE"), QStringLiteral("AcDbCircle") },
                { QStringLiteral("LINE"), QStringLiteral("AcDbLine") },
                { QStringLiteral("LWPOLYLINE"), QStringLiteral("AcDbPolyline") },
                { QStringLiteral("MTEXT"), QStringLiteral("AcDbMText") },
                { QStringLiteral("TEXT"), QStringLiteral("AcDbText") } };
        // A type without an entry falls back to the reader's own name, which then appears in the
        // failure message.
        return classes.value(o.typeName, o.typeName);
    }
    if (property == QLatin1String("TextString"))
        return o.text(QStringLiteral("text"));
    if (property == QLatin1String("StyleName"))
        return recordName(o.ref(QStringLiteral("style")));
    // "set" is not a value from the listing. It only makes the comparison fail visibly when the
    // transparency flag is present but ByLayer is listed.
    if (property == QLatin1String("EntityTransparency"))
        return (o.color.flags & 0x20) ? QStringLiteral("set") : QStringLiteral("ByLayer");
    if (property == QLatin1String("PlotStyleName"))
        return o.plotstyleFlags == 0 ? QStringLiteral("ByLayer") : QStringLiteral("other");
    if (property == QLatin1String("Material")) // no material handle before R2007
        return QStringLiteral("ByLayer");
    *known = false;
    return QString();
}

// The entity AutoCAD listed beside each sample is found with the listed values.
void TestDwgReader::listedEntity()
{
    REQUIRE_SAMPLES();
    QFETCH(QString, name);
    const QMap<QString, QString> listing
        = readListing(samplesDir() + QLatin1Char('/') + name + QStringLiteral(".txt"));
    // Fails at once when the listing is missing or could not be parsed. Otherwise the empty map
    // would let the loop below pass without comparing anything.
    QVERIFY(listing.contains(QStringLiteral("Handle")));
    const Document doc = loadSample(name + QStringLiteral(".dwg"));
    QVERIFY2(doc.ok, qPrintable(doc.error));
    bool isHex = false;
    QString handleText = listing.value(QStringLiteral("Handle"));
    // The listed handle is hexadecimal text in quotation marks, which have to go before the
    // conversion: "1BD" in quotes becomes 0x1BD.
    const quint64 handle = handleText.remove(QLatin1Char('"')).toULongLong(&isHex, 16);
    QVERIFY(isHex);
    const DwgObject *o = doc.object(handle);
    QVERIFY(o);
    QVERIFY2(o->decoded, qPrintable(o->problem));
    QVERIFY(o->entity);
    QCOMPARE(o->entmode, 2); // model space
    QCOMPARE(o->color.index, 256); // ByLayer

    // Properties of the automation layer, not of the drawing.
    const QStringList notStored = { QStringLiteral("Application"), QStringLiteral("Document"),
                                    QStringLiteral("Hyperlinks"),  QStringLiteral("ObjectID"),
                                    QStringLiteral("ObjectID32"),  QStringLiteral("OwnerID"),
                                    QStringLiteral("OwnerID32"),   QStringLiteral("TrueColor"),
                                    QStringLiteral("Coordinate") };
    // Counts the properties really compared, for the lower limit at the end. Without it a listing
    // that lost most of its lines would still pass.
    int compared = 0;
    for (auto it = listing.cbegin(); it != listing.cend(); ++it) {
        const QString &property = it.key();
        const QString &value = it.value();
        if (notStored.contains(property))
            continue;
        bool known = false;
        // Quotation marks in the listing separate text from numbers and so choose the function
        // that supplies the actual value.
        if (value.startsWith(QLatin1Char('"'))) {
            const QString actual = actualText(doc, *o, property, &known);
            QVERIFY2(known, qPrintable(QStringLiteral("%1 is not checked").arg(property)));
            // Cuts off the first and the last character, the two quotation marks.
            QCOMPARE(actual, value.mid(1, value.size() - 2));
            ++compared;
            continue;
        }
        const QVector<double> actual = actualNumbers(doc, *o, property, &known);
        QVERIFY2(known, qPrintable(QStringLiteral("%1 is not checked").arg(property)));
        QStringList expected = numbersOf(value);
        // Long lists end in "..." after the first values.
        if (!expected.isEmpty() && expected.last() == QLatin1String("..."))
            expected.removeLast();
        else
            QCOMPARE(actual.size(), expected.size());
        // After a shortened list more actual values than listed ones are fine. Fewer would make
        // the loop below read past the end.
        QVERIFY(actual.size() >= expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            bool isNumber = false;
            const double want = expected[i].toDouble(&isNumber);
            QVERIFY2(isNumber, qPrintable(value));
            // The listing is rounded, so half a unit of its last digit is allowed. The tiny extra
            // factor covers values that lie exactly on that limit but miss it through binary
            // rounding.
            QVERIFY2(std::fabs(actual[i] - want) <= toleranceOf(expected[i]) * (1 + 1e-9),
                     qPrintable(QStringLiteral("%1[%2]: %3, listed %4")
                                    .arg(property)
                                    .arg(i)
                                    .arg(actual[i], 0, 'g', 12)
                                    .arg(expected[i])));
        }
        ++compared;
    }
    QVERIFY(compared >= 15);
}

// The standard content of a drawing, in the shape our writer produces it.
void TestDwgReader::standardContent()
{
    REQUIRE_SAMPLES();
    const Document doc = loadSample(QStringLiteral("Arc.dwg"));
    QVERIFY2(doc.ok, qPrintable(doc.error));

    const DwgObject *layer0 = doc.tableRecord(QStringLiteral("LAYER"), QStringLiteral("0"));
    QVERIFY(layer0);
    QCOMPARE(layer0->handle, quint64(0x10));
    QCOMPARE(layer0->owner, quint64(2));
    // Layer "0" shows the same flags, colour and handle order that the layer record built in
    // tableRecords() uses.
    QCOMPARE(layer0->integer(QStringLiteral("flags")), 0x3F0);
    const Color color = layer0->colorField(QStringLiteral("color"));
    QCOMPARE(color.rgb, 0xC3000007u);
    QCOMPARE(layer0->ref(QStringLiteral("linetype")), quint64(0x16));
    QCOMPARE(layer0->ref(QStringLiteral("plotstyle")), quint64(0xF));
    QCOMPARE(layer0->integer(QStringLiteral("flag64")), 1);

    const DwgObject *standard
        = doc.tableRecord(QStringLiteral("STYLE"), QStringLiteral("Standard"));
    QVERIFY(standard);
    QCOMPARE(standard->text(QStringLiteral("fontFile")), QStringLiteral("arial.ttf"));
    QCOMPARE(standard->text(QStringLiteral("bigFontFile")), QString());
    QCOMPARE(standard->integer(QStringLiteral("shapeFile")), 0);
    QCOMPARE(standard->real(QStringLiteral("widthFactor")), 1.0);
    QCOMPARE(standard->eedCount, 1); // typeface name for the TrueType font
    QCOMPARE(standard->eed.size(), 1);
    const Eed &typeface = standard->eed.first();
    QCOMPARE(typeface.application, quint64(0x12)); // APPID ACAD
    QCOMPARE(typeface.applicationCode, 5);
    QCOMPARE(typeface.size, 14);
    QVERIFY(typeface.complete);
    QCOMPARE(typeface.items.size(), 2);
    QCOMPARE(typeface.items[0].code, 1000);
    QCOMPARE(typeface.items[0].value.toString(), QStringLiteral("Arial"));
    // Strings in extended data carry their own code page, which here must agree with that of the
    // file.
    QCOMPARE(typeface.items[0].codePage, doc.fileHeader.codePage);
    QCOMPARE(typeface.items[1].code, 1071);
    QCOMPARE(typeface.items[1].value.toInt(), 34);
    // Two applications on one style, one of them with a group in braces.
    const DwgObject *annotative
        = doc.tableRecord(QStringLiteral("STYLE"), QStringLiteral("Annotative"));
    QVERIFY(annotative);
    QCOMPARE(annotative->eed.size(), 2);
    QVector<int> codes;
    for (const EedItem &item : annotative->eed.first().items)
        codes << item.code;
    // The parentheses keep the commas of the initialiser from being read as separate macro
    // arguments. The two 1002 items are the opening and the closing brace checked below.
    QCOMPARE(codes, (QVector<int> { 1000, 1002, 1070, 1070, 1002 }));
    QCOMPARE(annotative->eed.first().items[1].value.toString(), QStringLiteral("{"));
    QCOMPARE(annotative->eed.first().items[4].value.toString(), QStringLiteral("}"));
    QCOMPARE(annotative->eed.last().items[0].value.toString(), QStringLiteral("Arial"));

    // The named-object dictionary, keys in plain byte order, lists an empty ACAD_COLOR; the
    // header points to it.
    const DwgObject *named
        = doc.object(doc.header.value(QStringLiteral("DICTIONARY_NAMED_OBJECTS")).toULongLong());
    QVERIFY(named);
    // Neighbours are compared as bytes, not by locale. Strictly smaller also excludes a key that
    // occurs twice.
    for (int i = 1; i < named->itemNames.size(); ++i)
        QVERIFY(named->itemNames[i - 1].toLatin1() < named->itemNames[i].toLatin1());
    const int colorKey = named->itemNames.indexOf(QStringLiteral("ACAD_COLOR"));
    QCOMPARE(colorKey, 1); // after ACAD_CIP_PREVIOUS_PRODUCT_INFO
    const quint64 colors = doc.header.value(QStringLiteral("DICTIONARY_COLORS")).toULongLong();
    // The header variable and the dictionary entry must lead to the same object, and the
    // dictionary must be its only reactor.
    QCOMPARE(colors, named->itemHandles.at(colorKey));
    QCOMPARE(doc.object(colors)->integer(QStringLiteral("count")), 0);
    QCOMPARE(doc.object(colors)->reactors, QVector<quint64> { named->handle });

    const DwgObject *ltypes = doc.object(5);
    QCOMPARE(ltypes->typeName, QStringLiteral("LTYPE_CONTROL"));
    QCOMPARE(ltypes->ref(QStringLiteral("byBlock")), quint64(0x14));
    QCOMPARE(ltypes->ref(QStringLiteral("byLayer")), quint64(0x15));
    // The count covers the entries only. ByBlock and ByLayer, checked above, are separate
    // references and not part of it.
    QCOMPARE(ltypes->refs(QStringLiteral("entries")).size(),
             ltypes->integer(QStringLiteral("count")));
    const DwgObject *continuous = doc.object(0x16);
    QCOMPARE(continuous->name, QStringLiteral("Continuous"));
    QCOMPARE(continuous->text(QStringLiteral("description")), QStringLiteral("Solid line"));
    // A solid line is expressed by having no elements at all.
    QCOMPARE(continuous->ltypeElements.size(), 0);
    const DwgObject *phantom = doc.tableRecord(QStringLiteral("LTYPE"), QStringLiteral("PHANTOM2"));
    QVERIFY(phantom);
    // The pattern length is the sum of the absolute element lengths: 0.625 + 5 * 0.125 = 1.25.
    // Negative lengths are gaps and count as well.
    QCOMPARE(phantom->real(QStringLiteral("patternLength")), 1.25);
    QCOMPARE(phantom->integer(QStringLiteral("alignment")), int('A'));
    const double lengths[] = { 0.625, -0.125, 0.125, -0.125, 0.125, -0.125 };
    QCOMPARE(phantom->ltypeElements.size(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(phantom->ltypeElements[i].length, lengths[i]);
        QCOMPARE(phantom->ltypeElements[i].style, quint64(0));
        QCOMPARE(phantom->ltypeElements[i].flags, 0);
    }
    // The text area has its full 256 bytes although none of the elements uses text.
    QCOMPARE(phantom->fields.value(QStringLiteral("stringsArea")).toByteArray().size(), 256);

    const DwgObject *dimstyle
        = doc.tableRecord(QStringLiteral("DIMSTYLE"), QStringLiteral("Standard"));
    QVERIFY(dimstyle);
    QCOMPARE(dimstyle->ref(QStringLiteral("DIMTXSTY")), quint64(0x11));
    // The current dimension style repeats the header's DIM variables field by field.
    QCOMPARE(doc.header.value(QStringLiteral("DIMSTYLE")).toULongLong(), dimstyle->handle);
    int repeated = 0;
    // Fields without the DIM prefix, or without a header variable of the same name, have no
    // counterpart and are passed over.
    for (auto it = dimstyle->fields.cbegin(); it != dimstyle->fields.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("DIM")) || !doc.header.contains(it.key()))
            continue;
        const QVariant inHeader = doc.header.value(it.key());
        // Color is a custom type inside the QVariant, so its rgb values are compared directly
        // instead of relying on QVariant's own comparison.
        if (it.value().userType() == qMetaTypeId<Color>())
            QCOMPARE(inHeader.value<Color>().rgb, it.value().value<Color>().rgb);
        else
            QVERIFY2(inHeader == it.value(), qPrintable(it.key()));
        ++repeated;
    }
    // The exact number guards the loop above: if names on either side changed, fields would be
    // skipped silently and only this count would notice.
    QCOMPARE(repeated, 64);
    QVERIFY(doc.tableRecord(QStringLiteral("APPID"), QStringLiteral("ACAD")));
    const DwgObject *active = doc.tableRecord(QStringLiteral("VPORT"), QStringLiteral("*Active"));
    QVERIFY(active);
    QCOMPARE(active->point(QStringLiteral("direction")).z, 1.0);
    QCOMPARE(active->real(QStringLiteral("lensLength")), 50.0);

    // Named-object dictionary -> ACAD_LAYOUT -> Model -> *Model_Space and back.
    const DwgObject *nod = doc.object(0xC);
    QCOMPARE(nod->typeName, QStringLiteral("DICTIONARY"));
    QCOMPARE(nod->owner, quint64(0));
    const int layoutsAt = nod->itemNames.indexOf(QStringLiteral("ACAD_LAYOUT"));
    QVERIFY(layoutsAt >= 0);
    const DwgObject *layouts = doc.object(nod->itemHandles[layoutsAt]);
    QCOMPARE(layouts->handle, quint64(0x1A));
    QCOMPARE(layouts->owner, quint64(0xC));
    QCOMPARE(layouts->reactors, QVector<quint64>({ 0xC }));
    const DwgObject *model
        = doc.object(layouts->itemHandles[layouts->itemNames.indexOf(QStringLiteral("Model"))]);
    QCOMPARE(model->typeName, QStringLiteral("LAYOUT"));
    // LAYOUT is in the class list too, but its records use the fixed type number 82. The plot
    // style dictionary below does use its class number, 500.
    QCOMPARE(model->type, 82);
    QCOMPARE(model->name, QStringLiteral("Model"));
    QCOMPARE(model->ref(QStringLiteral("blockRecord")), quint64(0x1F));
    QCOMPARE(model->refs(QStringLiteral("viewports")).size(), 0);
    const DwgObject *modelSpace = doc.object(0x1F);
    QCOMPARE(modelSpace->name, QStringLiteral("*Model_Space"));
    // The links are followed in both directions: layout 0x22 names the block record 0x1F, and the
    // record names the layout, its BLOCK 0x20 and its ENDBLK 0x21.
    QCOMPARE(modelSpace->ref(QStringLiteral("layout")), quint64(0x22));
    QCOMPARE(modelSpace->ref(QStringLiteral("block")), quint64(0x20));
    QCOMPARE(modelSpace->ref(QStringLiteral("endblk")), quint64(0x21));
    QCOMPARE(modelSpace->refs(QStringLiteral("entities")), QVector<quint64>({ 0x1BD }));
    // The convenience function must return the very objects behind the handles in the list, so
    // pointers are compared here.
    QCOMPARE(doc.modelSpaceEntities(), QVector<const DwgObject *>({ doc.object(0x1BD) }));
    QCOMPARE(modelSpace->handleCodes.value(QStringLiteral("entities")), 3);
    QCOMPARE(doc.object(0x20)->name, QStringLiteral("*Model_Space"));

    const DwgObject *plotStyles = doc.object(0xE);
    QCOMPARE(plotStyles->typeName, QStringLiteral("ACDBDICTIONARYWDFLT"));
    QCOMPARE(plotStyles->type, 500);
    QCOMPARE(plotStyles->itemNames, QStringList({ QStringLiteral("Normal") }));
    QCOMPARE(plotStyles->ref(QStringLiteral("default")), quint64(0xF));
    const DwgObject *variables = doc.object(
        nod->itemHandles[nod->itemNames.indexOf(QStringLiteral("AcDbVariableDictionary"))]);
    const DwgObject *dimassoc = doc.object(
        variables->itemHandles[variables->itemNames.indexOf(QStringLiteral("DIMASSOC"))]);
    QCOMPARE(dimassoc->typeName, QStringLiteral("DICTIONARYVAR"));
    QCOMPARE(dimassoc->text(QStringLiteral("value")), QStringLiteral("2"));
    // value(0) gives a null pointer for an empty list, which the check below catches, whereas
    // indexing would stop with an assertion or read past the end.
    const DwgObject *mlinestyle = doc.objectsOfType(QStringLiteral("MLINESTYLE")).value(0);
    QVERIFY(mlinestyle);
    QCOMPARE(mlinestyle->text(QStringLiteral("name")), QStringLiteral("STANDARD"));
}

// Entities of the larger drawing that our writer also produces.
void TestDwgReader::largerDrawing()
{
    REQUIRE_SAMPLES();
    const Document doc = loadSample(QStringLiteral("example_2004.dwg"));
    QVERIFY2(doc.ok, qPrintable(doc.error));
    QVERIFY(doc.objects.size() > 700);
    // Arc.dwg has a single object map page, so only this drawing shows that handles and offsets
    // carry on correctly on a second page.
    QVERIFY(doc.objectMapPages >= 2);

    const DwgObject *plain = doc.object(0x17B);
    QVERIFY(plain);
    QCOMPARE(plain->typeName, QStringLiteral("TEXT"));
    // All optional fields are omitted, so the width factor of 1.0 checked below is the reader's
    // default and not a stored value.
    QCOMPARE(plain->integer(QStringLiteral("dataFlags")), 0xFF);
    QCOMPARE(plain->text(QStringLiteral("text")), QStringLiteral("teksto simpla"));
    QCOMPARE(plain->real(QStringLiteral("height")), 100.0);
    QCOMPARE(plain->real(QStringLiteral("widthFactor")), 1.0);
    const DwgObject *aligned = doc.object(0x4E3);
    QCOMPARE(aligned->integer(QStringLiteral("horizontalAlignment")), 3);
    const Point insertion = aligned->point(QStringLiteral("insertion"));
    const Point alignment = aligned->point(QStringLiteral("alignment"));
    // Here the alignment point differs widely from the insertion point, so the coordinates cannot
    // have come from the default.
    QVERIFY(std::hypot(alignment.x - insertion.x, alignment.y - insertion.y) > 100);

    const DwgObject *polyline = doc.object(0x41A);
    QCOMPARE(polyline->typeName, QStringLiteral("POLYLINE_3D"));
    const QVector<quint64> vertices = polyline->refs(QStringLiteral("vertices"));
    QCOMPARE(vertices.size(), 4);
    QCOMPARE(polyline->handleCodes.value(QStringLiteral("vertices")), 3);
    // Checks the link from both sides: the polyline lists the vertex, and the vertex names the
    // polyline as owner, which requires mode 0.
    for (quint64 v : vertices) {
        QCOMPARE(doc.object(v)->typeName, QStringLiteral("VERTEX_3D"));
        QCOMPARE(doc.object(v)->entmode, 0);
        QCOMPARE(doc.object(v)->owner, quint64(0x41A));
    }
    const DwgObject *seqend = doc.object(polyline->ref(QStringLiteral("seqend")));
    QCOMPARE(seqend->typeName, QStringLiteral("SEQEND"));
    QCOMPARE(seqend->layer, polyline->layer);

    int transparent = 0;
    for (const DwgObject &o : doc.objects)
        transparent += (o.entity && (o.color.flags & 0x20)) ? 1 : 0;
    QVERIFY(transparent > 0);
}

void TestDwgReader::notADrawing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    // Each row gets one check further than the one before: the size, then the version, then the id
    // in the file header. The 0x200 zero bytes make the last two long enough to pass the size
    // check.
    QTest::newRow("empty") << QByteArray() << QStringLiteral("shorter");
    QTest::newRow("R2000 file") << QByteArray("AC1015") + QByteArray(0x200, '\0')
                                << QStringLiteral("not an AC1018");
    QTest::newRow("zeros after the version")
        << QByteArray("AC1018") + QByteArray(0x200, '\0') << QStringLiteral("wrong id");
}

void TestDwgReader::notADrawing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const Document doc = readDocument(bytes);
    QVERIFY(!doc.ok);
    QVERIFY2(doc.error.contains(error), qPrintable(doc.error));
    QVERIFY(!readDocumentFile(QStringLiteral("/nonexistent/drawing.dwg")).ok);
}

// Every cut before the end of the page map fails cleanly; a cut into the trailing header copy
// only loses that copy.
void TestDwgReader::truncatedFile()
{
    REQUIRE_SAMPLES();
    QFile f(samplesDir() + QStringLiteral("/Arc.dwg"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const Document whole = readDocument(bytes);
    QVERIFY(whole.ok);
    // The copy of the file header stands behind the page map, so its address separates cuts that
    // must fail from cuts that only cost the copy.
    const qint64 copyAt = qint64(whole.fileHeader.secondHeaderAddress);
    // A step of 251 shares no factor with the 32-byte page grid, so the cuts fall on varying
    // places within pages, headers included. Length 0 is part of the test.
    for (qint64 length = 0; length < copyAt - 20; length += 251) {
        const Document doc = readDocument(bytes.left(int(length)));
        QVERIFY2(!doc.ok, qPrintable(QStringLiteral("cut at %1 read as whole").arg(length)));
        QVERIFY(!doc.error.isEmpty());
    }
    // Only the first 10 bytes of the copy remain. The drawing is complete, so reading succeeds,
    // but the lost copy must leave a warning.
    const Document cut = readDocument(bytes.left(int(copyAt + 10)));
    QVERIFY(cut.ok);
    QVERIFY(!cut.fileHeader.secondCopyMatches);
    QVERIFY(!cut.warnings.isEmpty());
}

// A flipped bit anywhere gives a clean result: inside checksummed bytes a failure, elsewhere at
// worst a warning or an object with a problem.
void TestDwgReader::flippedBits()
{
    REQUIRE_SAMPLES();
    QFile f(samplesDir() + QStringLiteral("/Arc.dwg"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const Document whole = readDocument(bytes);
    QVERIFY(whole.ok);

    // Half-open byte ranges in which each flip must make reading fail. The first is the part of
    // the file header from 0x80 up to 0xEC.
    QVector<QPair<qint64, qint64>> covered = { { 0x80, 0xEC } };
    for (const Section &s : whole.sections)
        for (const SectionPage &p : s.pages)
            covered << qMakePair(qint64(p.address), qint64(p.address + 32 + p.compressedSize));
    // The page map and the section info are not among the pages of any section and must be added
    // separately. Their header has 20 bytes instead of 32, and the stored size is read at offset
    // 8.
    for (const PageMapEntry &e : whole.pageMap) {
        if (quint32(e.number) != whole.fileHeader.pageMapId
            && quint32(e.number) != whole.fileHeader.sectionInfoId)
            continue;
        quint32 stored;
        std::memcpy(&stored, bytes.constData() + e.address + 8, 4);
        covered << qMakePair(qint64(e.address), qint64(e.address + 20 + qFromLittleEndian(stored)));
    }
    auto isCovered = [&](qint64 at) {
        for (const auto &range : covered)
            if (at >= range.first && at < range.second)
                return true;
        return false;
    };

    // A fixed start value makes the sequence the same in each run, so a failure can be repeated.
    quint32 state = 12345;
    int failures = 0;
    for (int i = 0; i < 400; ++i) {
        state = state * 1103515245u + 12345u;
        // The position comes from the upper bits because the low bits of such a generator repeat
        // after a few steps. The lowest three choose the bit within the byte.
        const qint64 at = qint64(state >> 8) % bytes.size();
        QByteArray damaged = bytes;
        damaged[int(at)] = char(damaged[int(at)] ^ (1 << (state & 7)));
        const Document doc = readDocument(damaged);
        // Outside the covered ranges the flip may or may not be noticed. There the test only
        // requires that readDocument() returns.
        if (isCovered(at))
            QVERIFY2(!doc.ok,
                     qPrintable(QStringLiteral("flip at 0x%1 went unnoticed").arg(at, 0, 16)));
        failures += doc.ok ? 0 : 1;
    }
    QVERIFY(failures > 100);
}

namespace {

quint32 readLe32(const QByteArray &b, qint64 at)
{
    // memcpy allows any address, as the position need not be aligned for a 32-bit read. The caller
    // must make sure that four bytes are there.
    quint32 v;
    std::memcpy(&v, b.constData() + at, 4);
    return qFromLittleEndian(v);
}

void writeLe32(QByteArray &b, qint64 at, quint32 v)
{
    v = qToLittleEndian(v);
    std::memcpy(b.data() + at, &v, 4);
}

// Gives a data page whose stored bytes were changed valid checksums again, so that the damage
// reaches the decompressor and the decoders behind it.
void resealPage(QByteArray &file, qint64 address)
{
    // The page header is stored XORed with a mask that depends on the page's address. For a page
    // at 0xEDC0 the mask is 0x4164BEAB. A header sealed for one address is therefore not valid at
    // another.
    const quint32 mask = 0x4164536B ^ quint32(address);
    QByteArray header = file.mid(int(address), 32);
    for (int i = 0; i < 32; i += 4)
        writeLe32(header, i, readLe32(header, i) ^ mask);
    const quint32 stored = readLe32(header, 8);
    // The checksum covers the compressed bytes only, which begin after the 32-byte header. Their
    // number is read from the unmasked header, so unmasking has to come first.
    const quint32 data = pageChecksum(0, file.constData() + address + 32, int(stored));
    // The header checksum is computed with its own field set to zero, seeded with the data
    // checksum and over a header that already contains it. The data checksum therefore has to be
    // stored first.
    writeLe32(header, 24, 0);
    writeLe32(header, 28, data);
    writeLe32(header, 24, pageChecksum(data, header.constData(), 32));
    // Applying the same XOR again restores the masked form.
    for (int i = 0; i < 32; i += 4)
        writeLe32(header, i, readLe32(header, i) ^ mask);
    file.replace(int(address), 32, header);
}

} // namespace

// Damage behind valid page checksums: the decompressor, the sections and the object decoders
// must stop cleanly, whatever the bytes say.
void TestDwgReader::damagedPagesResealed()
{
    REQUIRE_SAMPLES();
    QFile f(samplesDir() + QStringLiteral("/Arc.dwg"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const Document whole = readDocument(bytes);
    QVERIFY(whole.ok);
    QVector<SectionPage> pages;
    for (const Section &s : whole.sections)
        for (const SectionPage &p : s.pages)
            pages << p;

    quint32 state = 777;
    int failed = 0;
    int objectProblems = 0;
    for (int i = 0; i < 300; ++i) {
        // Each round starts again from the intact bytes, so damage does not pile up between
        // rounds.
        state = state * 1103515245u + 12345u;
        const SectionPage &page = pages[int((state >> 8) % quint32(pages.size()))];
        QByteArray damaged = bytes;
        // The limit is read from a state that changes in each pass. At least one bit is flipped
        // and at most four, since the limit never exceeds 4.
        for (int k = 0; k < 1 + int(state & 3); ++k) {
            state = state * 1103515245u + 12345u;
            // Stays behind the 32-byte header and inside the compressed bytes, so that the
            // header's sizes remain true and resealPage() can rely on them.
            const qint64 at
                = qint64(page.address) + 32 + qint64((state >> 8) % page.compressedSize);
            damaged[int(at)] = char(damaged[int(at)] ^ (1 << (state & 7)));
        }
        resealPage(damaged, qint64(page.address));
        const Document doc = readDocument(damaged);
        failed += doc.ok ? 0 : 1;
        // Objects that the intact drawing does not decode either are subtracted, so only problems
        // caused by the damage are counted.
        if (doc.ok)
            objectProblems
                += doc.badCrcObjects() + doc.undecodedObjects() - whole.undecodedObjects();
    }
    // Most damage is caught somewhere: a stream, a section CRC or an object CRC.
    QVERIFY(failed + objectProblems > 150);
}

// Records decoded from damaged bytes report problems instead of reading past their end.
void TestDwgReader::damagedObjectRecords()
{
    REQUIRE_SAMPLES();
    const Document whole = loadSample(QStringLiteral("example_2004.dwg"));
    QVERIFY(whole.ok);
    const QByteArray objects = whole.section(QStringLiteral("AcDb:AcDbObjects"))->data;
    quint32 state = 4242;
    int caught = 0;
    for (const DwgObject &o : whole.objects) {
        // Only records that decode when intact can show what the damage does.
        if (!o.decoded)
            continue;
        QByteArray damaged = objects;
        state = state * 1103515245u + 12345u;
        // Skips the two size bytes and stays within the content, so the record keeps its length
        // and its CRC covers the flipped bit.
        const qint64 at = o.offset + 2 + qint64((state >> 8) % o.dataSize);
        damaged[int(at)] = char(damaged[int(at)] ^ (1 << (state & 7)));
        // The whole document is passed because types from 500 up are class numbers that need its
        // class list.
        const DwgObject again = decodeObject(damaged, o.offset, o.handle, whole, nullptr);
        QVERIFY(!again.crcOk || at >= o.offset + 2 + o.dataSize);
        // Confirms that the loop really ran over many records and did not pass on a nearly empty
        // drawing.
        caught += again.crcOk ? 0 : 1;
        // The same record cut at every length never decodes.
        const QByteArray cut = objects.left(int(o.offset + 2 + (state >> 4) % o.dataSize));
        // The cut leaves between 0 and dataSize - 1 content bytes after the size field, so at
        // least one content byte and the CRC are always missing.
        QVERIFY(!decodeObject(cut, o.offset, o.handle, whole, nullptr).decoded);
    }
    QVERIFY(caught > 100);
}

// Starts the tests without creating an application object, as nothing here needs an event loop.
// The moc output is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_APPLESS_MAIN(TestDwgReader)
#include "tst_dwgreader.moc"
