/*
 * Tests the DWG writer from single bit codes up to whole files. The low-level tests compare
 * encoded bytes with fixed values; the file tests pass a drawing through dwg::encodeDrawing and
 * read it back with the probe, from container to object map to record to fields, in the order they
 * were written. Sample files test the probe itself, and rows that need a missing sample are
 * skipped. The tests share helpers but no state. Several outputs are pinned by digest, so an
 * intended change of the output means renewing the digest.
 */
#include "containerprobe.h"

#include "dwgrelay/bitwriter.h"
#include "dwgrelay/caddrawing.h"
#include "dwgrelay/checksums.h"
#include "dwgrelay/compressor.h"
#include "dwgrelay/container.h"
#include "dwgrelay/dwgfilewriter.h"
#include "dwgrelay/objectwriters.h"
#include "dwgrelay/sections.h"
#include "dwgrelay/writecontext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

using BitWriting = std::function<void(dwg::BitWriter &)>;
// Lets a std::function and an Entity travel in a QVariant, which is how Qt Test stores the columns
// of a data table. It has to stand outside any namespace and before the first use in addColumn or
// QFETCH.
Q_DECLARE_METATYPE(BitWriting)
Q_DECLARE_METATYPE(dwg::Entity)

namespace {

QString samplesDir()
{
    // The macro has to expand to a string literal, because it is joined to the literal beside it
    // at compile time.
    return QStringLiteral(STRELK_SHARED_DIR "/dwg-samples");
}

// An unreadable file gives an empty array, which the tests take as the signal to skip.
QByteArray readSample(const QString &name)
{
    QFile file(samplesDir() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Highest bit of each byte first, and no further than bitCount(), so the unused bits of the last
// byte do not show in a comparison.
QString bitString(const dwg::BitWriter &writer)
{
    QString bits;
    for (qint64 i = 0; i < writer.bitCount(); ++i)
        bits += (uint8_t(writer.bytes()[int(i / 8)]) >> (7 - i % 8)) & 1 ? QLatin1Char('1')
                                                                         : QLatin1Char('0');
    return bits;
}

// Builds a double from its exact bit image, so that expected bytes do not depend on how a decimal
// literal is rounded.
double fromBits(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// A DD value: a 2-bit code says how much of the default's bit image it replaces.
double readDD(probe::BitReader &reader, double defaultValue)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &defaultValue, sizeof bits);
    // Code 0 keeps the default, 1 replaces its low four bytes, 2 its low six, and 3 brings a whole
    // new value.
    const unsigned code = reader.bits(2);
    if (code == 3)
        return reader.rd();
    const auto replace = [&](int byte) {
        bits = (bits & ~(uint64_t(0xFF) << (8 * byte))) | (uint64_t(reader.bits(8)) << (8 * byte));
    };
    // With code 2, bytes 4 and 5 come before bytes 0 to 3. Against a default of 1.0, the bytes 34
    // 12 05 00 00 00 yield 0x3FF0123400000005.
    if (code == 2) {
        replace(4);
        replace(5);
    }
    if (code != 0) {
        for (int byte = 0; byte < 4; ++byte)
            replace(byte);
    }
    return fromBits(bits);
}

// The base of the other test drawings: initCadDrawing supplies the net's layer, text style and
// line types, and no entity is added here.
dwg::Drawing netDrawing()
{
    dwg::Drawing drawing;
    dwg::initCadDrawing(drawing);
    return drawing;
}

// The colour is left at its default, which means the colour of the layer.
dwg::Entity circleAt(double x, double y, double radius)
{
    dwg::Entity circle;
    circle.kind = dwg::EntityKind::Circle;
    circle.layer = QLatin1String(dwg::NetLayer);
    circle.center = { x, y };
    circle.radius = radius;
    return circle;
}

// A drawing that takes every writer along: all entity kinds, plain, aligned
// and rotated texts in GBK with a \U+ escape, line types by handle, and
// enough objects for two object pages. Its creation time is fixed.
dwg::Drawing fixedDrawing()
{
    dwg::Drawing drawing = netDrawing();
    // The digest in fixedDrawingBytes needs the same time on each run.
    drawing.header.created = QDateTime(QDate(2024, 5, 17), QTime(9, 30, 15, 250), Qt::UTC);
    const QString layer = QLatin1String(dwg::NetLayer);
    drawing.entities.append(circleAt(0, 0, 50));
    // The remainders by 2, 3 and 4 vary the settings independently: arcs alternate between the
    // default and a named line type, and the eight labels get eight different pairs of alignments.
    // The first label has both at zero and no rotation.
    for (int i = 0; i < 8; ++i) {
        dwg::Entity arc;
        arc.kind = dwg::EntityKind::Arc;
        arc.layer = layer;
        arc.center = { 10.0 + i, -5.0 - i };
        arc.radius = 60 + i;
        arc.startAngle = 0.3 + i * 0.1;
        arc.endAngle = 2.8 + i * 0.1;
        arc.color = 9;
        arc.lineType = i % 2 ? QLatin1String(dwg::SlopeLineType) : QString();
        drawing.entities.append(arc);
        dwg::Entity label;
        label.kind = dwg::EntityKind::Text;
        label.layer = layer;
        label.textStyle = QLatin1String(dwg::NetTextStyle);
        label.anchor = { i * 3.0, i * 2.0 };
        label.height = 2.5;
        label.text = QString::fromUtf8("J%1 节理 120°∠45° \u0e01").arg(i + 1);
        label.horizontalAlignment = i % 3;
        label.verticalAlignment = i % 4;
        label.rotation = i * 0.2;
        drawing.entities.append(label);
    }
    dwg::Entity zone;
    zone.kind = dwg::EntityKind::Polyline2D;
    zone.layer = layer;
    zone.lineType = QLatin1String(dwg::ZoneLineType);
    zone.lineTypeScale = 0.25;
    zone.color = 150;
    // A half circle in steps of one degree; both ends are included, hence 181 points.
    for (int i = 0; i < 181; ++i)
        zone.vertices.append({ 30 * std::cos(i * M_PI / 180), 30 * std::sin(i * M_PI / 180) });
    drawing.entities.append(zone);
    // These circles fill the second object page. fixedDrawingBytes expects exactly two, and its
    // digest changes with the number of circles.
    for (int i = 0; i < 700; ++i)
        drawing.entities.append(circleAt(i * 0.5, -i * 0.25, 1.0 + i % 7));
    return drawing;
}

// A drawing of the net as the program writes it: the primitive circle on
// the net layer, in the layer's colour.
dwg::Drawing primitiveCircleDrawing()
{
    dwg::Drawing drawing = netDrawing();
    drawing.entities.append(circleAt(0, 0, 50));
    return drawing;
}

// A preview bitmap (info header, palette, pixels) as an image, read by Qt's
// BMP reader once the file header is put before it.
QImage decodeBitmap(const QByteArray &bitmap)
{
    // The info header begins with its own size and holds the number of palette entries at offset
    // 32.
    const uint32_t infoSize = probe::readRL(bitmap, 0);
    const uint32_t colours = probe::readRL(bitmap, 32);
    QByteArray file("BM");
    // File size, a reserved zero and the offset of the pixels. For a 40-byte info header and 256
    // colours that offset is 14 + 40 + 1024 = 1078. The bytes are copied in host order, so this
    // relies on a little-endian machine.
    for (uint32_t v : { uint32_t(14 + bitmap.size()), 0u, 14 + infoSize + 4 * colours })
        file += QByteArray(reinterpret_cast<const char *>(&v), 4);
    file += bitmap;
    return QImage::fromData(file, "BMP");
}

// Address of the first page of a section in a read container.
uint32_t firstPageAddress(const probe::Container &container, const char *name)
{
    for (const probe::SectionInfo &s : container.sections) {
        if (s.name == name) {
            for (const probe::PageInfo &p : container.pages) {
                // The section needs at least one page, as first() must not be called on an empty
                // vector.
                if (p.number == s.pages.first())
                    return p.address;
            }
        }
    }
    // Zero cannot be mistaken for a real address, since the pages start at 0x100.
    return 0;
}

} // namespace

// Qt Test finds the private slots by itself and runs them in this order. A slot ending in _data is
// no test: it runs before its namesake and supplies the rows, and the namesake then runs once for
// each row.
class TestDwgWriter : public QObject
{
    Q_OBJECT

private slots:
    void bitCodes_data();
    void bitCodes();
    void modularCodes_data();
    void modularCodes();
    void checkValues();
    void headerStreamBytes();
    void objectRecords_data();
    void objectRecords();
    void extendedDataItems();
    void compressionRoundTrip_data();
    void compressionRoundTrip();
    void compressedBytes_data();
    void compressedBytes();
    void probeReadsSamples_data();
    void probeReadsSamples();
    void sampleChecksums();
    void containerOfNewDrawing();
    void objectsOfNewDrawing();
    void largeDrawingPages();
    void fixedDrawingBytes();
    void previewSections_data();
    void previewSections();
    void previewPicture_data();
    void previewPicture();
    void netTables();
    void cadDrawingContent();
    void asciiInCodePages_data();
    void asciiInCodePages();
    void entitiesReadBack();
    void unwritablePath();
};

// The expected strings list bits in the order in which they are written. Multi-byte values go out
// low byte first, while the bits within a byte go out from the highest down.
void TestDwgWriter::bitCodes_data()
{
    QTest::addColumn<BitWriting>("write");
    QTest::addColumn<QString>("bits");
    using W = dwg::BitWriter;
    QTest::newRow("B") << BitWriting([](W &w) { w.writeB(true); }) << "1";
    QTest::newRow("BB") << BitWriting([](W &w) { w.writeBB(2); }) << "10";
    QTest::newRow("3B 0") << BitWriting([](W &w) { w.write3B(0); }) << "0";
    QTest::newRow("3B 6") << BitWriting([](W &w) { w.write3B(6); }) << "110";
    QTest::newRow("3B 7") << BitWriting([](W &w) { w.write3B(7); }) << "111";
    // One bit comes first, so the byte 10100101 is split over two bytes of the buffer and must
    // still come out unbroken.
    QTest::newRow("RC straddling") << BitWriting([](W &w) {
        w.writeB(true);
        w.writeRC(0xA5);
    }) << "110100101";
    QTest::newRow("RS low byte first")
        << BitWriting([](W &w) { w.writeRS(0x1234); }) << "0011010000010010";
    // BS begins with a two-bit code. 10 and 11 stand for 0 and 256 with nothing after them, 01
    // announces one byte and 00 two: 300 is 0x012C, so 00 is followed by 2C and 01.
    QTest::newRow("BS 0") << BitWriting([](W &w) { w.writeBS(0); }) << "10";
    QTest::newRow("BS 256") << BitWriting([](W &w) { w.writeBS(256); }) << "11";
    QTest::newRow("BS 48") << BitWriting([](W &w) { w.writeBS(48); }) << "0100110000";
    QTest::newRow("BS 300") << BitWriting([](W &w) { w.writeBS(300); }) << "000010110000000001";
    // A negative value does not fit the one-byte form, so it takes both bytes: FE FF after the
    // code 00.
    QTest::newRow("BS -2") << BitWriting([](W &w) { w.writeBS(-2); }) << "001111111011111111";
    QTest::newRow("BL 0") << BitWriting([](W &w) { w.writeBL(0); }) << "10";
    QTest::newRow("BL 7") << BitWriting([](W &w) { w.writeBL(7); }) << "0100000111";
    QTest::newRow("BL 255") << BitWriting([](W &w) { w.writeBL(255); }) << "0111111111";
    // 256 has a short form in BS but none in BL, so here it costs the code 00 and four full bytes.
    QTest::newRow("BL 256") << BitWriting([](W &w) { w.writeBL(256); })
                            << "0000000000000000010000000000000000";
    QTest::newRow("BL colour word")
        << BitWriting([](W &w) { w.writeBL(0xC3000007); }) << "0000000111000000000000000011000011";
    QTest::newRow("BD 1") << BitWriting([](W &w) { w.writeBD(1.0); }) << "01";
    QTest::newRow("BD 0") << BitWriting([](W &w) { w.writeBD(0.0); }) << "10";
    QTest::newRow("BD 2.5") << BitWriting([](W &w) { w.writeBD(2.5); })
                            << "000000000000000000000000000000000000000000000000000000010001000000";
    // Negative zero compares equal to 0.0, so a plain comparison in the writer would pick the
    // short code 10 and lose the sign. The expected form keeps all eight bytes, the last one 0x80.
    QTest::newRow("BD -0 keeps its sign")
        << BitWriting([](W &w) { w.writeBD(-0.0); })
        << "000000000000000000000000000000000000000000000000000000000010000000";
    QTest::newRow("DD default") << BitWriting([](W &w) { w.writeDD(3.5, 3.5); }) << "00";
    // Just the lowest byte differs from 1.0, so the upper half is kept and the code 01 brings four
    // bytes.
    QTest::newRow("DD low half") << BitWriting(
        [](W &w) { w.writeDD(fromBits(0x3FF0000000000001ull), 1.0); })
                                 << "01"
                                    "00000001"
                                    "00000000"
                                    "00000000"
                                    "00000000";
    // The difference reaches bytes 4 and 5. These two are written first, then bytes 0 to 3, which
    // is the order readDD expects.
    QTest::newRow("DD six bytes") << BitWriting(
        [](W &w) { w.writeDD(fromBits(0x3FF0123400000005ull), 1.0); })
                                  << "10"
                                     "00110100"
                                     "00010010"
                                     "00000101"
                                     "00000000"
                                     "00000000"
                                     "00000000";
    // 2.0 and 1.0 differ in their top two bytes, which no shorter form can replace, so code 11 and
    // the whole value follow.
    QTest::newRow("DD full") << BitWriting([](W &w) {
        w.writeDD(2.0, 1.0);
    }) << "110000000000000000000000000000000000000000000000000000000001000000";
    QTest::newRow("BT 0") << BitWriting([](W &w) { w.writeBT(0.0); }) << "1";
    QTest::newRow("BE default") << BitWriting([](W &w) { w.writeBE({ 0, 0, 1 }); }) << "1";
    // A direction other than 0, 0, 1 costs a zero bit and three BD values: two short zeros, then
    // -1.0 in full, ending in F0 BF.
    QTest::newRow("BE downward")
        << BitWriting([](W &w) {
               w.writeBE({ 0, 0, -1 });
           })
        << "0"
           "10"
           "10"
           "00"
           "0000000000000000000000000000000000000000000000001111000010111111";
    // The first byte joins the code with the number of value bytes: 0x51 is code 5 with one byte.
    // A null handle has no value bytes at all.
    QTest::newRow("H hard pointer")
        << BitWriting([](W &w) { w.writeH(5, 0x10); }) << "0101000100010000";
    // Handles are the exception to low byte first: 0x261 goes out as 02 61 after the count.
    QTest::newRow("H most significant byte first")
        << BitWriting([](W &w) { w.writeH(0, 0x261); }) << "000000100000001001100001";
    QTest::newRow("H null") << BitWriting([](W &w) { w.writeH(4, 0); }) << "01000000";
    // The length counts the closing zero, so one character is stored as length 2. An empty text is
    // a bare length of zero without a terminator.
    QTest::newRow("TV with terminator")
        << BitWriting([](W &w) { w.writeTV("0"); }) << "01000000100011000000000000";
    QTest::newRow("TV empty") << BitWriting([](W &w) { w.writeTV({}); }) << "10";
    // Three fields in a row: a BS of zero, the colour word as a full BL, and a zero byte.
    QTest::newRow("CMC colour 7") << BitWriting([](W &w) { w.writeCMC(0xC3000007); })
                                  << "10"
                                     "0000000111000000000000000011000011"
                                     "00000000";
    QTest::newRow("ENC by layer") << BitWriting([](W &w) { w.writeENC(256); }) << "11";
    // Two BL values one after the other, the day number and then the milliseconds of the day.
    QTest::newRow("TIMEBLL") << BitWriting([](W &w) { w.writeTimeBLL(2454762, 70510234); })
                             << "0011101010011101000010010100000000"
                                "0010011010111001100011001100000100";
    // Neither part ends on a byte boundary: 01, then 101 and 11110000, have to join without
    // padding between them.
    QTest::newRow("append unaligned") << BitWriting([](W &w) {
        W other;
        other.writeBits(0x5, 3);
        other.writeRC(0xF0);
        w.writeBits(1, 2);
        w.append(other);
    }) << "0110111110000";
}

void TestDwgWriter::bitCodes()
{
    QFETCH(BitWriting, write);
    QFETCH(QString, bits);
    dwg::BitWriter writer;
    // Each row writes into a new writer and so starts at bit 0.
    write(writer);
    QCOMPARE(bitString(writer), bits);
}

void TestDwgWriter::modularCodes_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("MC 0") << dwg::modularChar(0) << QByteArray::fromHex("00");
    // In the signed code, bit 6 of the last byte is the sign: -5 is 0x40 | 5.
    QTest::newRow("MC -5") << dwg::modularChar(-5) << QByteArray::fromHex("45");
    // As the last byte has just six value bits, 0x40 would read as a sign; it moves to a first
    // byte c0, closed by 00.
    QTest::newRow("MC 0x40 needs two bytes")
        << dwg::modularChar(0x40) << QByteArray::fromHex("c000");
    // 130935 is 0x1FF77. In groups of seven bits from the low end this is 77, 7E and 07, and the
    // first two get the continuation bit.
    QTest::newRow("MC 130935") << dwg::modularChar(130935) << QByteArray::fromHex("f7fe07");
    QTest::newRow("MC -200") << dwg::modularChar(-200) << QByteArray::fromHex("c841");
    // The unsigned code has no sign bit, so seven bits fit and 0x4A takes a single byte.
    QTest::newRow("UMC 0x4A one byte")
        << dwg::unsignedModularChar(0x4A) << QByteArray::fromHex("4a");
    QTest::newRow("UMC 0x80") << dwg::unsignedModularChar(0x80) << QByteArray::fromHex("8001");
    QTest::newRow("UMC 2993") << dwg::unsignedModularChar(2993) << QByteArray::fromHex("b117");
    QTest::newRow("MS 17") << dwg::modularShort(17) << QByteArray::fromHex("1100");
    // Words hold 15 bits each, so 0x8000 leaves the first word with nothing but its continuation
    // bit, and the second carries the 1.
    QTest::newRow("MS 0x8000") << dwg::modularShort(0x8000) << QByteArray::fromHex("00800100");
}

void TestDwgWriter::modularCodes()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, expected);
    // Compared as hex text so that a failure prints readable bytes.
    QCOMPARE(encoded.toHex(), expected.toHex());
}

void TestDwgWriter::checkValues()
{
    const QByteArray digits("123456789");
    // The same digits with two seeds: zero gives the usual check value of this CRC, and the
    // default argument, which the file's sections use, gives another.
    QCOMPARE(dwg::crc16(digits, 0), uint16_t(0xBB3D));
    QCOMPARE(dwg::crc16(digits), uint16_t(0x7E6C));
    QCOMPARE(dwg::crc32(digits), 0xCBF43926u);
    // Two running sums share the word. The codes of the nine digits add up to 477, 0x01DD, in the
    // low half, and the sums after each digit add up to 2325, 0x0915, in the high half.
    QCOMPARE(dwg::pageChecksum(0, digits), 0x091501DDu);
    // The closing empty page of every object map.
    QCOMPARE(dwg::objectMapSection({}).toHex(), QByteArray("000201d0"));
}

void TestDwgWriter::headerStreamBytes()
{
    QCOMPARE(dwg::headerStream(0, 16).toHex(), QByteArray("2923be84e16cd6ae529049f1f1bbe9eb"));
    // 236 is 0xEC, the end of the header block at 0x80 + 0x6C. The 20 bytes from there to 0x100
    // are this part of the stream, as sampleChecksums confirms on a real file.
    QCOMPARE(dwg::headerStream(236, 20).toHex(),
             QByteArray("f8466a0496730ed9162f6768d4f74a4ad0576876"));
    // The length is given because the id ends in a zero byte, which a plain string literal would
    // not count.
    QByteArray id("AcFssFcAJMB\0", 12);
    const QByteArray stream = dwg::headerStream(0, 12);
    for (int i = 0; i < 12; ++i)
        id[i] = char(id[i] ^ stream[i]);
    QCOMPARE(id.toHex(), QByteArray("6840f8f7922ab5ef18dd0bf1"));
}

void TestDwgWriter::objectRecords_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("expected");

    // The record has 21 bytes: the length word 0x0011, 17 bytes of data and the CRC, low byte
    // first. fromHex skips the blanks in these strings.
    QTest::newRow("BLOCK_CONTROL")
        << dwg::controlRecord(dwg::TypeBlockControl, 0x1, { 0x5D }, { 0x1F, 0x58 }).encode()
        << QByteArray::fromHex("11004c124000000040 6a80a010ae988f98ac7f5f0d");

    // The record is built by hand from its two streams: data takes the fields and handles the
    // references. encode() joins them and adds length, type and CRC.
    dwg::ObjectRecord placeholder(dwg::TypePlaceholder, 0xF);
    placeholder.data.writeBL(1);
    placeholder.data.writeB(true);
    placeholder.handles.writeH(8, 0); // owner = own handle - 1
    placeholder.handles.writeH(4, 0xE);
    QTest::newRow("PLACEHOLDER") << placeholder.encode()
                                 << QByteArray::fromHex("0c005411c000000043e4070082 1d763b");

    dwg::ObjectRecord::EntityCommon common;
    common.layer = 0x10;
    QTest::newRow("ENDBLK") << dwg::endBlockRecord(0x21, common).encode()
                            << QByteArray::fromHex("0d004155000000004865 7421d5110f1a72");

    dwg::Entity arc;
    arc.kind = dwg::EntityKind::Arc;
    // The doubles are given as bit images, because the expected record holds all their bytes and a
    // rounded decimal could change the last one.
    arc.center = { fromBits(0xc032317d3ce9a5b0ull), fromBits(0x401abefe4eb6bcebull) };
    arc.radius = fromBits(0x40209610f9654bf4ull);
    arc.startAngle = fromBits(0x400004f535d85298ull);
    arc.endAngle = fromBits(0x3ff84cd6218db3e8ull);
    QTest::newRow("ARC") << dwg::arcRecord(arc, 0x1BD, common).encode()
                         << QByteArray::fromHex(
                                "3800446a804000008 06f657421d2c297a4f1f4c4cb00ebbcb64efebe1a40"
                                "8f44b65f910962040c9852d835f50400403a2ce34875933e0fd4443ffd67");
}

void TestDwgWriter::objectRecords()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, expected);
    QCOMPARE(encoded.toHex(' '), expected.toHex(' '));
}

// The typeface data of the Standard style in AutoCAD's Arc.dwg, byte for byte:
// 1000 "Arial" in code page 30 (high byte first), then 1071 34.
void TestDwgWriter::extendedDataItems()
{
    // Each item starts with a byte that is its group code less 1000, so 1000 becomes 00 and 1071
    // becomes 47. A string then has a one-byte length and its code page; a long has four bytes,
    // low byte first.
    dwg::ExtendedData acad;
    acad.addString("Arial", 30);
    acad.addLong(34);
    QCOMPARE(acad.items.toHex(), QByteArray("0005001e417269616c4722000000"));

    dwg::ExtendedData chinese;
    chinese.addString("SimSun", 39);
    chinese.addLong(34306);
    // Negative values go out in two's complement: -2 is fe ff ff ff.
    chinese.addLong(-2);
    QCOMPARE(chinese.items.toHex(), QByteArray("0006002753696d53756e470286000047feffffff"));

    // The length is one byte: longer text keeps its first 255 bytes.
    dwg::ExtendedData longText;
    longText.addString(QByteArray(300, 'x'), 30);
    // The four bytes are group code, length and code page. A text of 300 bytes must be cut
    // together with its length byte, or a reader would lose its place in the items.
    QCOMPARE(longText.items.size(), 4 + 255);
    QCOMPARE(quint8(longText.items.at(1)), quint8(255));
}

// maxStored bounds the compressed size, so a compressor that falls back to literals fails even
// though its stream would decode.
void TestDwgWriter::compressionRoundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("maxStored");

    // The limit is exact: one op for a run of four, the four bytes, 0x11 and two zeros make 8.
    QTest::newRow("four bytes") << QByteArray("ABCD") << 8;
    // A long copy grows by one byte per 255 bytes copied, about 116 for the 29696 here, which the
    // limit of 200 covers.
    QTest::newRow("zero page") << QByteArray(0x7400, '\0') << 200;
    // As one run, 29696 literals need an op, 116 zero bytes and a closing byte; with three bytes
    // for the end that makes 121 of the 130 allowed.
    QByteArray random(0x7400, '\0');
    QRandomGenerator generator(7);
    for (char &c : random)
        c = char(generator.bounded(256));
    // Incompressible data costs only the run headers and the terminator.
    QTest::newRow("random page") << random << 0x7400 + 130;
    QByteArray text;
    // The number changes from line to line, so matches are frequent but do not span the whole
    // page.
    while (text.size() < 0x7400)
        text += "LINE 8 KSCPTY 62 150 10 " + QByteArray::number(text.size() % 977) + "\n";
    QTest::newRow("repetitive text") << text.left(0x7400) << 0x7400 / 3;
    // The same random block again 0x3000 bytes later: a medium-distance copy.
    QByteArray far = random.left(0x3000);
    far += far;
    // The second half should shrink to almost nothing, so the limit is one block and 200 bytes.
    // 0x3000 lies beyond the short copy's reach of 0x400 and within the 0x4000 of the next form.
    QTest::newRow("repeat at 0x3000") << far << 0x3000 + 200;
    // Long-distance copies, with and without the extra 0x4000 of the op.
    QByteArray farther = random.left(0x5000) + random.left(0x2000);
    QTest::newRow("repeat at 0x5000") << farther << 0x5000 + 200;
    QByteArray farthest = random.left(0x7000);
    farthest += farthest.left(0x400);
    QTest::newRow("repeat at 0x7000") << farthest << 0x7000 + 200;
    // A copy right after the first run, and runs of every literal count.
    QByteArray mixed("abcdabcdabcdX");
    // The random tail has 0 to 4 bytes. Up to three literals fit into a copy op and four need a
    // run of their own, so the boundary between the two forms is crossed again and again.
    for (int n = 1; n < 40; ++n)
        mixed += QByteArray(n, char('a' + n % 26)) + "abcdabcd" + random.mid(n * 17, n % 5);
    QTest::newRow("mixed literal counts") << mixed << mixed.size();
}

void TestDwgWriter::compressionRoundTrip()
{
    QFETCH(QByteArray, plain);
    QFETCH(int, maxStored);
    const QByteArray stored = dwg::compressPage(plain);
    QString error;
    const QByteArray back = probe::decompress(stored, plain.size(), &error);
    // The error is checked first, because a stream that fails to decode yields an empty array and
    // the message says why.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(back == plain);
    QVERIFY2(stored.size() <= maxStored, qPrintable(QString::number(stored.size())));
}

void TestDwgWriter::compressedBytes_data()
{
    // Which copy the compressor picks depends on every position it has
    // hashed; the streams of these inputs are pinned so that a faster search
    // finds the same copies. Each decompresses (compressionRoundTrip).
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("digest");

    // The standard fixes this generator's numbers, so the inputs stay the same everywhere.
    std::mt19937 generator(15);
    // The remainder is taken by hand because the standard leaves the algorithm of its
    // distributions open. Each call uses up one number, so adding, removing or reordering calls
    // changes the inputs that follow and their digests.
    auto below = [&generator](int bound) { return int(generator() % unsigned(bound)); };
    QByteArray mixed;
    while (mixed.size() < 0x7400) {
        const int length = 1 + below(600);
        switch (below(3)) {
        case 0: // a run of one byte
            mixed += QByteArray(length % 300, char(below(3)));
            break;
        case 1: // a copy from anywhere before, near or far
            // The + 1 avoids a remainder by zero while mixed is still empty. A start close to the
            // end gives a shorter piece, as mid() stops at the end of the data.
            mixed += mixed.mid(below(mixed.size() + 1), length);
            break;
        default:
            for (int i = 0; i < length % 40; ++i)
                mixed += char(below(256));
        }
    }
    QTest::newRow("runs, copies and literals")
        << mixed.left(0x7400)
        << QByteArray("2b373aabd1fb63cb3ed07a02462fad7806fa07143ea954c602a3d435376ac189");
    // The last page of a section: data, then zeros to the page size.
    const QByteArray padded = mixed.left(0x1800).leftJustified(0x7400, '\0');
    QTest::newRow("zero padding")
        << padded << QByteArray("4907c8984707b7856c612ab0b4f724bd5090998b2890e41019f60a932046d3f3");

    // A run's tail met again later: which positions of the run were hashed decides the copy.
    QByteArray tails("start");
    // Runs of 1 to 79 bytes cycle through three values, and three bytes of the same value come
    // back between two y, where earlier runs offer many candidates for a copy.
    for (int n = 1; n < 80; ++n)
        tails += 'x' + QByteArray(n, char(n % 3)) + 'y' + QByteArray(3, char(n % 3)) + 'y';
    QTest::newRow("run tails")
        << tails << QByteArray("c388793937ca29c9725be4a2674d726d2b326d2c6605486efe8303366052215d");

    // Copies ending just before, at and after multiples of 8 and 256 bytes.
    QByteArray block(300, '\0');
    // These bytes continue the generator used for mixed, so the block depends on the draws made
    // above.
    for (char &c : block)
        c = char(below(256));
    QByteArray ends("abcd");
    // Each piece repeats the start of the block for a chosen length, and the marker behind it
    // interrupts the match. The cast keeps the low eight bits: 256 becomes 0 and 300 becomes 44.
    for (int length : { 7, 8, 9, 63, 64, 65, 247, 248, 255, 256, 257, 263, 264, 300 })
        ends += block.left(length) + char(length) + "---";
    QTest::newRow("copy ends")
        << ends << QByteArray("9c8c0b1618506e5bad1d1178c0afc4a4f7705b25a778cb7cda2e9ce36bd153dc");
}

void TestDwgWriter::compressedBytes()
{
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, digest);
    const QByteArray stored = dwg::compressPage(plain);
    QString error;
    // The round trip comes before the digest. If it passes and the digest does not, the stream is
    // still valid but the compressor has picked other copies.
    QCOMPARE(probe::decompress(stored, plain.size(), &error), plain);
    QCOMPARE(QCryptographicHash::hash(stored, QCryptographicHash::Sha256).toHex(), digest);
}

void TestDwgWriter::probeReadsSamples_data()
{
    QTest::addColumn<QString>("name");
    // The rows exist whether or not the files do; the test itself skips a missing one.
    for (const char *name :
         { "Arc.dwg", "circle.dwg", "Line.dwg", "Polyline.dwg", "Text.dwg", "example_2004.dwg" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The probe that checks our files must first read AutoCAD's own.
void TestDwgWriter::probeReadsSamples()
{
    QFETCH(QString, name);
    const QByteArray file = readSample(name);
    if (file.isEmpty())
        QSKIP(qPrintable(QStringLiteral("AutoCAD samples not found in %1").arg(samplesDir())));
    probe::Container container;
    QString error;
    QVERIFY2(probe::readContainer(file, &container, &error), qPrintable(error));
    const QByteArray objects = container.data.value("AcDb:AcDbObjects");
    // The objects section starts with this word, so the first record lies at offset 4 or later.
    QCOMPARE(probe::readRL(objects, 0), 0x0DCAu);
    QVector<std::pair<uint32_t, uint32_t>> map;
    QVERIFY2(probe::readObjectMap(container.data.value("AcDb:Handles"), &map, &error),
             qPrintable(error));
    // Without this, an empty map would let the loop below pass without testing anything.
    QVERIFY(!map.isEmpty());
    for (const auto &entry : map) {
        // The handle comes from the map and again from the record, so a match shows that the
        // offsets were decoded correctly as well as the record.
        const probe::RecordView record = probe::recordAt(objects, int(entry.second));
        QVERIFY2(record.crcValid && record.handle == entry.first,
                 qPrintable(QStringLiteral("object %1").arg(entry.first, 0, 16)));
    }
}

void TestDwgWriter::sampleChecksums()
{
    const QByteArray file = readSample(QStringLiteral("Arc.dwg"));
    if (file.isEmpty())
        QSKIP(qPrintable(QStringLiteral("AutoCAD samples not found in %1").arg(samplesDir())));
    probe::Container container;
    QString error;
    QVERIFY2(probe::readContainer(file, &container, &error), qPrintable(error));
    QCOMPARE(probe::readRL(container.headerBlock, 0x68), 0x171300D6u);
    // The header block ends at 0xEC and the pages begin at 0x100; the 20 bytes between are filled
    // from the stream.
    QCOMPARE(file.mid(0xEC, 20), dwg::headerStream(236, 20));

    // The header page at 0xEDC0: our sealing reproduces AutoCAD's 32 bytes.
    const QByteArray stored = file.mid(0xEDC0 + 32, 654);
    // The page's address is an argument because the header is masked with it; the same data at
    // another place gets other bytes.
    QCOMPARE(dwg::dataPageHeader(1, stored, 0, 0xEDC0).toHex(), file.mid(0xEDC0, 32).toHex());
    // The 18 bytes up to the next 0x20 boundary are the start of the header stream.
    QCOMPARE(file.mid(0xEDC0 + 32 + 654, 18), dwg::headerStream(0, 18));

    // HANDSEED (0x261 in the header variables) sits here in the auxiliary header.
    QCOMPARE(probe::readRL(container.data.value("AcDb:AuxHeader"), 0x4F), 0x261u);

    const QByteArray header = container.data.value("AcDb:Header");
    QCOMPARE(header.size(), 578);
    const int size = int(probe::readRL(header, 16));
    // After the 16-byte sentinel come the size, that many bytes of data and the CRC, low byte
    // first. The CRC covers the size field and the data but not the sentinel.
    const uint16_t crc = uint16_t(uint8_t(header[20 + size]) | uint8_t(header[21 + size]) << 8);
    QCOMPARE(crc, uint16_t(0x8FFA));
    QCOMPARE(dwg::crc16(header.mid(16, 4 + size)), crc);
}

void TestDwgWriter::containerOfNewDrawing()
{
    // Starts from a drawing without entities, so what is checked here is the frame that the writer
    // puts round any content.
    const QByteArray file = dwg::encodeDrawing(netDrawing());
    probe::Container container;
    QString error;
    QVERIFY2(probe::readContainer(file, &container, &error), qPrintable(error));

    QCOMPARE(file.left(6), QByteArray("AC1018"));
    QCOMPARE(uint8_t(file[0x13]) | uint8_t(file[0x14]) << 8, 39); // ANSI_936
    QCOMPARE(file.mid(0xEC, 20), dwg::headerStream(236, 20));

    const QStringList expected
        = { "AcDb:SummaryInfo", "AcDb:Preview",     "AcDb:AppInfo",      "AcDb:FileDepList",
            "AcDb:RevHistory",  "AcDb:AcDbObjects", "AcDb:ObjFreeSpace", "AcDb:Template",
            "AcDb:Handles",     "AcDb:Classes",     "AcDb:AuxHeader",    "AcDb:Header" };
    // The extra section is the first one, which has no name.
    QCOMPARE(container.sections.size(), expected.size() + 1);
    QVERIFY(container.sections.first().name.isEmpty());
    // Twelve named sections starting below 13 get the ids 12 down to 1.
    uint32_t previousId = 13;
    for (int i = 1; i < container.sections.size(); ++i) {
        const probe::SectionInfo &s = container.sections[i];
        QVERIFY(expected.contains(QString::fromLatin1(s.name)));
        QCOMPARE(s.id, previousId - 1); // descending, contiguous
        previousId = s.id;
    }
    // Pages in file order are numbered 1, 2, ...; the system pages follow after a gap of two.
    const int dataPages = container.pages.size() - 2;
    for (int i = 0; i < dataPages; ++i)
        QCOMPARE(container.pages[i].number, uint32_t(i + 1));
    // With 12 data pages, for example, the numbers 13 and 14 stay unused and these two fields hold
    // 15 and 16.
    QCOMPARE(probe::readRL(container.headerBlock, 0x5C), uint32_t(dataPages + 3));
    QCOMPARE(probe::readRL(container.headerBlock, 0x50), uint32_t(dataPages + 4));

    // Preview, summary info and app info addresses point 0x20 into their pages.
    QCOMPARE(probe::readRL(file, 0x0D), firstPageAddress(container, "AcDb:Preview") + 0x20);
    QCOMPARE(probe::readRL(file, 0x20), firstPageAddress(container, "AcDb:SummaryInfo") + 0x20);
    QCOMPARE(probe::readRL(file, 0x2C), firstPageAddress(container, "AcDb:AppInfo") + 0x20);

    // Header and classes: sentinels, size, CRC from the size field.
    for (const char *name : { "AcDb:Header", "AcDb:Classes" }) {
        const QByteArray section = container.data.value(name);
        // Both sections share one layout: sentinel of 16 bytes, size, data, CRC.
        const int size = int(probe::readRL(section, 16));
        const uint16_t crc
            = uint16_t(uint8_t(section[20 + size]) | uint8_t(section[21 + size]) << 8);
        QCOMPARE(dwg::crc16(section.mid(16, 4 + size)), crc);
    }
    QCOMPARE(container.data.value("AcDb:Header").mid(0, 16).toHex(),
             QByteArray("cf7b1f23fdde38a95f7c68b84e6d335f"));
    QVERIFY(container.data.value("AcDb:Classes").endsWith(QByteArray(8, '\0')));
    QCOMPARE(container.data.value("AcDb:AuxHeader").size(), 123);
    QCOMPARE(container.data.value("AcDb:ObjFreeSpace").size(), 53);
}

void TestDwgWriter::objectsOfNewDrawing()
{
    dwg::Drawing drawing = netDrawing();
    drawing.entities.append(circleAt(1, 2, 3));
    dwg::Entity polyline;
    polyline.kind = dwg::EntityKind::Polyline2D;
    // Three vertices make five records in the file: the polyline itself, one for each vertex and
    // the closing SEQEND.
    polyline.vertices = { { 0, 0 }, { 1, 1 }, { 2, 0 } };
    drawing.entities.append(polyline);
    probe::Container container;
    QString error;
    QVERIFY2(probe::readContainer(dwg::encodeDrawing(drawing), &container, &error),
             qPrintable(error));
    const QByteArray objects = container.data.value("AcDb:AcDbObjects");
    QVector<std::pair<uint32_t, uint32_t>> map;
    QVERIFY2(probe::readObjectMap(container.data.value("AcDb:Handles"), &map, &error),
             qPrintable(error));

    QSet<uint32_t> handles;
    uint32_t previous = 0;
    for (const auto &entry : map) {
        // Strictly rising handles rule out duplicates, and starting from zero rules out a null
        // handle. The map format needs the order too, since its handle deltas are unsigned.
        QVERIFY(entry.first > previous);
        previous = entry.first;
        const probe::RecordView record = probe::recordAt(objects, int(entry.second));
        QVERIFY2(record.crcValid, qPrintable(QString::number(entry.first, 16)));
        QCOMPARE(record.handle, entry.first);
        // bitSize marks where the handles begin within the data, counted in bits, so it cannot lie
        // beyond the end.
        QVERIFY(record.bitSize <= uint32_t(record.data.size()) * 8);
        handles.insert(entry.first);
    }
    // 37 standard objects, 5 table entries of the net, circle, polyline + 3 vertices + SEQEND.
    QCOMPARE(map.size(), 48);
    // HANDSEED lies above every handle.
    const QByteArray aux = container.data.value("AcDb:AuxHeader");
    // The handles rise, so previous now holds the highest one and the seed must be the next free
    // value.
    QCOMPARE(probe::readRL(aux, 0x4F), previous + 1);
}

void TestDwgWriter::largeDrawingPages()
{
    // Enough entities for several object pages and object-map pages.
    dwg::Drawing drawing = netDrawing();
    for (int i = 0; i < 4000; ++i)
        drawing.entities.append(circleAt(i * 0.5, -i * 0.25, 1.0 + i % 7));
    probe::Container container;
    QString error;
    QVERIFY2(probe::readContainer(dwg::encodeDrawing(drawing), &container, &error),
             qPrintable(error));
    for (const probe::SectionInfo &s : container.sections) {
        if (s.name == "AcDb:AcDbObjects")
            QVERIFY(s.pages.size() > 1);
    }
    QVector<std::pair<uint32_t, uint32_t>> map;
    QVERIFY2(probe::readObjectMap(container.data.value("AcDb:Handles"), &map, &error),
             qPrintable(error));
    // 42 records belong to the empty net drawing and each circle adds one.
    QCOMPARE(map.size(), 42 + 4000);
    // A map page holds at most 2032 bytes, so more than twice that forces at least three, and the
    // deltas have to restart at each of them.
    QVERIFY(container.data.value("AcDb:Handles").size() > 2 * 2032);
    const QByteArray objects = container.data.value("AcDb:AcDbObjects");
    // The last record lies beyond the first object page, so this fails if pages are joined wrongly
    // or offsets do not run on across them.
    const probe::RecordView last = probe::recordAt(objects, int(map.last().second));
    QVERIFY(last.crcValid);
    QCOMPARE(last.type, int(dwg::TypeCircle));
}

void TestDwgWriter::fixedDrawingBytes()
{
    // The bytes are a function of the drawing but for the header section,
    // which carries two new GUIDs. Its page is the last data page; the
    // encrypted block of the file header, the section info and the page map
    // record where the pages after it lie. Everything else is pinned: a
    // change of the writer that is meant to change the output updates the
    // digest, any other change must leave it.
    const QByteArray file = dwg::encodeDrawing(fixedDrawing());
    probe::Container container;
    QString error;
    QVERIFY2(probe::readContainer(file, &container, &error), qPrintable(error));
    const int dataPages = container.pages.size() - 2;
    const uint32_t headerPage = firstPageAddress(container, "AcDb:Header");
    // Everything before the header page can be pinned only as long as that page stays behind the
    // other data pages.
    QCOMPARE(container.pages[dataPages - 1].address, headerPage);
    for (const probe::SectionInfo &s : container.sections) {
        // Records continue across a page boundary, so the digest should cover the split as well.
        if (s.name == "AcDb:AcDbObjects")
            QCOMPARE(s.pages.size(), 2);
    }
    // Leaves out 0x80 to 0xFF, which is the masked block and its filler, and everything from the
    // header page on.
    const QByteArray pinned = file.left(0x80) + file.mid(0x100, int(headerPage) - 0x100);
    QCOMPARE(QCryptographicHash::hash(pinned, QCryptographicHash::Sha256).toHex(),
             QByteArray("6f679b079ebe3f022e5361c76d09654616cc7de505c6525e97e02ee1647ec10f"));
}

void TestDwgWriter::previewSections_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("size");
    // AutoCAD's thumbnails are as wide as its view's aspect allows.
    const struct
    {
        const char *name;
        QSize size;
    } samples[] = { { "Arc.dwg", { 256, 102 } },  { "circle.dwg", { 256, 109 } },
                    { "Line.dwg", { 256, 102 } }, { "Polyline.dwg", { 256, 109 } },
                    { "Text.dwg", { 256, 107 } }, { "example_2004.dwg", { 216, 140 } } };
    for (const auto &sample : samples)
        QTest::newRow(sample.name) << readSample(QString::fromLatin1(sample.name)) << sample.size;
    // The drawings are encoded here, while the table is built, so a failure inside the writer
    // shows up before the first row runs.
    QTest::newRow("new drawing") << dwg::encodeDrawing(netDrawing()) << QSize(160, 160);
    QTest::newRow("net drawing") << dwg::encodeDrawing(primitiveCircleDrawing()) << QSize(160, 160);
    QTest::newRow("every entity kind") << dwg::encodeDrawing(fixedDrawing()) << QSize(160, 160);
}

// Our preview is read by the code that reads AutoCAD's: a header record and
// an 8-bit bitmap over a 256-colour palette whose first entry is the
// background.
void TestDwgWriter::previewSections()
{
    QFETCH(QByteArray, file);
    QFETCH(QSize, size);
    if (file.isEmpty())
        QSKIP(qPrintable(QStringLiteral("AutoCAD samples not found in %1").arg(samplesDir())));
    probe::Container container;
    QString error;
    QVERIFY2(probe::readContainer(file, &container, &error), qPrintable(error));
    QVector<probe::PreviewEntry> entries;
    QVERIFY2(probe::readPreview(file, container, &entries, &error), qPrintable(error));
    for (const probe::SectionInfo &s : container.sections) {
        if (s.name == "AcDb:Preview") {
            // 1 marks a section whose pages are stored as they are; readContainer decompresses
            // only those marked 2.
            QCOMPARE(s.compressed, 1u);
            // The page size is the section's size rounded up to a multiple of 0x400. For a 160 by
            // 160 picture the section has 26799 bytes, which gives a page of 27648.
            QCOMPARE(s.pageSize, uint32_t((s.size + 0x3FF) / 0x400 * 0x400));
        }
    }

    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].code, uint8_t(1));
    QCOMPARE(entries[0].data, QByteArray(80, '\0'));
    QCOMPARE(entries[1].code, uint8_t(2));
    const QByteArray bitmap = entries[1].data;
    QCOMPARE(probe::readRL(bitmap, 0), 40u);
    QCOMPARE(probe::readRL(bitmap, 4), uint32_t(size.width()));
    QCOMPARE(probe::readRL(bitmap, 8), uint32_t(size.height())); // rows bottom-up
    QCOMPARE(probe::readRL(bitmap, 12), 0x00080001u); // one plane, 8 bits a pixel
    QCOMPARE(probe::readRL(bitmap, 16), 0u); // no compression
    // BMP rows are padded to a multiple of four bytes: 216 by 140 gives 30240.
    const uint32_t pixels = uint32_t((size.width() + 3) / 4 * 4 * size.height());
    QCOMPARE(probe::readRL(bitmap, 20), pixels);
    QCOMPARE(probe::readRL(bitmap, 32), 256u);
    QCOMPARE(uint32_t(bitmap.size()), 40 + 256 * 4 + pixels);

    const QImage image = decodeBitmap(bitmap);
    QCOMPARE(image.size(), size);
    // Counts pixels by colour, because the background is expected to be the most frequent one in
    // the picture.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    // A colour that is not in the table counts as zero, so the first one met replaces this start
    // value.
    QRgb mostCommon = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(mostCommon))
            mostCommon = it.key();
    }
    QCOMPARE(QColor(mostCommon), QColor(33, 40, 48));
    QCOMPARE(QColor(image.color(0)), QColor(33, 40, 48));
}

// The marks lie inside the primitive circle of radius 50, so they do not change the drawing's
// extents and the scale stays that of the circle. None of them is white, which is how the test
// tells them from the circle.
void TestDwgWriter::previewPicture_data()
{
    QTest::addColumn<dwg::Entity>("mark");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QRectF>("region"); // where the mark lies, in drawing units
    const QString layer = QLatin1String(dwg::NetLayer);

    dwg::Entity north;
    north.kind = dwg::EntityKind::Polyline2D;
    north.layer = layer;
    north.color = 1;
    // The line is vertical, so its region has no width; the test widens it by its tolerance before
    // comparing.
    north.vertices = { { 0, 5 }, { 0, 25 }, { 0, 40 } };
    QTest::newRow("polyline to the north")
        << north << QColor(Qt::red) << QRectF(QPointF(0, 5), QPointF(0, 40));

    dwg::Entity arc;
    arc.kind = dwg::EntityKind::Arc;
    arc.layer = layer;
    arc.color = 3;
    arc.radius = 30;
    arc.startAngle = 0.2;
    arc.endAngle = 1.3;
    // Within the first quadrant x falls and y rises with the angle, so the end angle gives the
    // left and upper limits and the start angle the right and lower ones.
    QTest::newRow("arc in the first quadrant")
        << arc << QColor(Qt::green)
        << QRectF(QPointF(30 * std::cos(1.3), 30 * std::sin(0.2)),
                  QPointF(30 * std::cos(0.2), 30 * std::sin(1.3)));

    dwg::Entity wrapping = arc;
    wrapping.color = 4;
    wrapping.radius = 20;
    // The start is greater than the end, so the arc runs through angle zero. Its rightmost point
    // is therefore the full radius, 20, and not one of its ends.
    wrapping.startAngle = 5.5;
    wrapping.endAngle = 0.8;
    QTest::newRow("arc over angle zero")
        << wrapping << QColor(Qt::cyan)
        << QRectF(QPointF(20 * std::cos(0.8), 20 * std::sin(5.5)), QPointF(20, 20 * std::sin(0.8)));

    // The centre is 42.4 from the origin, and with the radius of 6 the mark reaches 48.4, still
    // inside the circle of 50.
    dwg::Entity southEast = circleAt(30, -30, 6);
    southEast.color = 5;
    QTest::newRow("circle in the south-east")
        << southEast << QColor(Qt::blue) << QRectF(QPointF(24, -36), QPointF(36, -24));

    // Centred on (-25, -20): 14 units wide (two single-byte characters of
    // half the height, a space, two of the whole height), middle of the height.
    dwg::Entity label;
    label.kind = dwg::EntityKind::Text;
    label.layer = layer;
    label.color = 6;
    label.textStyle = QLatin1String(dwg::NetTextStyle);
    label.anchor = { -25, -20 };
    label.height = 4;
    // Three single-byte characters of width 2 and two of width 4 make 14, so the text spans -32 to
    // -18 around its anchor.
    label.text = QString::fromUtf8("J1 节理");
    label.horizontalAlignment = 1;
    label.verticalAlignment = 2;
    // The region is a line at the middle of the text and has no height, so just the middle of the
    // letters may be drawn, give or take the tolerance.
    QTest::newRow("centred text") << label << QColor(Qt::magenta)
                                  << QRectF(QPointF(-32, -20), QPointF(-18, -20));
}

// The drawing's extents fill the thumbnail: every sampled point of the
// primitive circle is drawn, in white as AutoCAD draws colour 7 on its dark
// background, and an entity of another colour lies where it is in the drawing.
void TestDwgWriter::previewPicture()
{
    QFETCH(dwg::Entity, mark);
    QFETCH(QColor, colour);
    QFETCH(QRectF, region);
    dwg::Drawing drawing = primitiveCircleDrawing();
    drawing.entities.append(mark);
    const QByteArray file = dwg::encodeDrawing(drawing);
    probe::Container container;
    QString error;
    QVERIFY2(probe::readContainer(file, &container, &error), qPrintable(error));
    QVector<probe::PreviewEntry> entries;
    QVERIFY2(probe::readPreview(file, container, &entries, &error), qPrintable(error));
    QCOMPARE(entries.size(), 2);
    const QImage image = decodeBitmap(entries[1].data);
    QCOMPARE(image.size(), QSize(160, 160));

    const QRgb white = qRgb(255, 255, 255);
    // Starts empty and grows with each white pixel into the circle's bounding box.
    QRect circle;
    int whitePixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == white) {
                circle |= QRect(x, y, 1, 1);
                ++whitePixels;
            }
        }
    }
    // Fitted with a margin of a few pixels, round.
    QVERIFY2(circle.width() >= 150 && circle.width() <= 160,
             qPrintable(QString::number(circle.width())));
    QVERIFY(qAbs(circle.width() - circle.height()) <= 1);
    // A box over pixels 5 to 154 has its centre at 80 as an area, but the mean of the pixel
    // positions is 79.5; the half pixel taken off moves from one to the other.
    const QPointF centre = QRectF(circle).center() - QPointF(0.5, 0.5);
    const double radius = (circle.width() - 1) / 2.0;
    // An outline, not a disc.
    QVERIFY(whitePixels < 2 * M_PI * radius * 1.5);
    // Accepts a white pixel in the 3 by 3 block around the point, since rounding may move the
    // outline by one.
    const auto drawnNear = [&image, white](const QPointF &p) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint q = p.toPoint() + QPoint(dx, dy);
                if (image.valid(q) && image.pixel(q) == white)
                    return true;
            }
        }
        return false;
    };
    for (int degrees = 0; degrees < 360; degrees += 5) {
        const double a = qDegreesToRadians(double(degrees));
        // The sine is subtracted because image rows count downwards.
        const QPointF p = centre + QPointF(radius * std::cos(a), -radius * std::sin(a));
        QVERIFY2(drawnNear(p), qPrintable(QStringLiteral("circle at %1 degrees").arg(degrees)));
    }

    // Pixels back to drawing units (y up), within a pixel and a half.
    const double unitsPerPixel = 50 / radius;
    // normalized() puts the corners in order first, as adjusted() would shrink a region with a
    // negative width or height. A region without width or height gets room here too.
    const QRectF allowed = region.normalized().adjusted(-1.5 * unitsPerPixel, -1.5 * unitsPerPixel,
                                                        1.5 * unitsPerPixel, 1.5 * unitsPerPixel);
    int marked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != colour.rgb())
                continue;
            ++marked;
            const QPointF p((x - centre.x()) * unitsPerPixel, (centre.y() - y) * unitsPerPixel);
            QVERIFY2(allowed.contains(p),
                     qPrintable(QStringLiteral("pixel at %1, %2").arg(p.x()).arg(p.y())));
        }
    }
    // The loop above passes if the mark was not drawn at all, so a minimum number of its pixels is
    // required.
    QVERIFY(marked >= 10);
}

void TestDwgWriter::netTables()
{
    probe::Container container;
    QString error;
    QVERIFY2(probe::readContainer(dwg::encodeDrawing(netDrawing()), &container, &error),
             qPrintable(error));
    const QByteArray objects = container.data.value("AcDb:AcDbObjects");
    QVector<std::pair<uint32_t, uint32_t>> map;
    QVERIFY2(probe::readObjectMap(container.data.value("AcDb:Handles"), &map, &error),
             qPrintable(error));

    // Each table record's reader, placed after the common record start.
    QMap<QByteArray, probe::BitReader> records;
    for (const auto &entry : map) {
        const probe::RecordView view = probe::recordAt(objects, int(entry.second));
        if (view.type != dwg::TypeLayer && view.type != dwg::TypeStyle
            && view.type != dwg::TypeLineType)
            continue;
        // Type, bit size and handle come first in the data and are read again here, because
        // recordAt returns their values but not a reader.
        probe::BitReader reader(view.data);
        reader.bs();
        reader.rl();
        reader.h();
        // Extended data: size, application, that many bytes; a zero size ends it.
        for (int size = reader.bs(); size != 0; size = reader.bs()) {
            reader.h();
            for (int i = 0; i < size; ++i)
                reader.bits(8);
        }
        reader.bl(); // reactors
        reader.bits(1);
        const QByteArray name = reader.tv();
        reader.bits(1);
        reader.bs();
        reader.bits(1);
        // The style for the shape file has an empty name, so it gets a key of its own.
        records.insert(name.isEmpty() ? QByteArray("(shape file)") : name, reader);
    }
    QVERIFY(records.contains("KSCPTY"));
    probe::BitReader layer = records.value("KSCPTY");
    QCOMPARE(layer.bs(), 0x3F0);
    QCOMPARE(layer.bs(), 0);
    // The low byte of the colour word is the colour number, 7, which cadDrawingContent checks in
    // the drawing itself.
    QCOMPARE(layer.bl(), 0xC3000007u);

    QVERIFY(records.contains("CPTYZT"));
    probe::BitReader style = records.value("CPTYZT");
    QCOMPARE(style.bits(2), 0u); // not a shape file, not vertical
    QCOMPARE(style.bd(), 0.0); // fixed height
    QCOMPARE(style.bd(), 1.0); // width factor
    style.bd();
    style.bits(8);
    QCOMPARE(style.bd(), 0.0); // last height
    QCOMPARE(style.tv(), QByteArray("SimSun.ttf"));
    QCOMPARE(style.tv(), QByteArray());

    // If the record were missing, value() would give a reader over no data; its bits are zero, so
    // the comparison with 1 fails in that case as well.
    probe::BitReader shapes = records.value("(shape file)");
    QCOMPARE(shapes.bits(1), 1u);

    QVERIFY(records.contains("CPTYBP"));
    probe::BitReader slope = records.value("CPTYBP");
    slope.tv();
    QCOMPARE(slope.bd(), 2.0);
    // 0x41 is the letter A, followed by the number of dashes.
    QCOMPARE(slope.bits(8), 0x41u);
    QCOMPARE(slope.bits(8), 3u);
    // Each dash takes seven fields: length, shape number, two offsets, scale, rotation and flags.
    // The first is a plain stroke, with shape number and flags at zero.
    QCOMPARE(slope.bd(), 1.0);
    QCOMPARE(slope.bs(), 0);
    slope.rd();
    slope.rd();
    slope.bd();
    slope.bd();
    QCOMPARE(slope.bs(), 0);
    // The second dash has no length of its own. It places shape 130 at offset 0, 0.5 with scale
    // 0.5 and no rotation, and the flags of 4 mark it as a shape.
    QCOMPARE(slope.bd(), 0.0);
    QCOMPARE(slope.bs(), 130);
    QCOMPARE(slope.rd(), 0.0);
    QCOMPARE(slope.rd(), 0.5);
    QCOMPARE(slope.bd(), 0.5);
    QCOMPARE(slope.bd(), 0.0);
    QCOMPARE(slope.bs(), 4);

    QVERIFY(records.contains("ACAD_ISO02W100"));
    probe::BitReader zone = records.value("ACAD_ISO02W100");
    QCOMPARE(zone.tv(), QByteArray("ISO dash __ __ __ __ __ __ __ __ __ __ __ __ __"));
    // The whole pattern is 15 units long, of which the first of the two dashes takes 12.
    QCOMPARE(zone.bd(), 15.0);
    zone.bits(8);
    QCOMPARE(zone.bits(8), 2u);
    QCOMPARE(zone.bd(), 12.0);
}

void TestDwgWriter::cadDrawingContent()
{
    const dwg::Drawing drawing = netDrawing();
    QCOMPARE(drawing.header.insertionUnits, 4);
    QCOMPARE(drawing.header.codePage, QStringLiteral("ANSI_936"));
    QCOMPARE(dwg::codePageIndex(drawing.header.codePage), 39);
    // Lower case is accepted for code page names, and a name that is not in the table gives -1.
    QCOMPARE(dwg::codePageIndex(QStringLiteral("ansi_1252")), 30);
    QCOMPARE(dwg::codePageIndex(QStringLiteral("UTF-8")), -1);
    QCOMPARE(drawing.textStyles.first().fontFile, QStringLiteral("Arial.ttf"));
    QCOMPARE(drawing.lineTypes.size(), 3); // Continuous, CPTYBP, ACAD_ISO02W100
    QCOMPARE(drawing.layers.last().name, QStringLiteral("KSCPTY"));
    QCOMPARE(drawing.layers.last().color, 7);

    // A line type of that name already in the drawing is used as found.
    dwg::Drawing existing;
    dwg::LineType zone { QStringLiteral("ACAD_ISO02W100"), QStringLiteral("own"), {} };
    existing.lineTypes.append(zone);
    dwg::initCadDrawing(existing);
    int zones = 0;
    // The comparison yields 0 or 1, so the sum is the number of line types with this name.
    for (const dwg::LineType &lineType : existing.lineTypes)
        zones += lineType.name == QLatin1String("ACAD_ISO02W100");
    QCOMPARE(zones, 1);
    // Found although the case differs, and the description shows that the drawing's own entry was
    // kept.
    QCOMPARE(existing.lineType(QStringLiteral("acad_iso02w100"))->description,
             QStringLiteral("own"));

    // Text goes out in GBK; what GBK lacks becomes a \U+ escape.
    const dwg::WriteContext context(drawing);
    // The expected text is split before 45 because a hex escape takes in as many hex digits as
    // follow; unsplit, \xcf45 would be read as one character.
    QCOMPARE(context.encode(QString::fromUtf8("北 120°∠45°")),
             QByteArray("\xb1\xb1 120\xa1\xe3\xa1\xcf"
                        "45\xa1\xe3"));
    QCOMPARE(context.encode(QString::fromUtf8("a\u0e01b")), QByteArray("a\\U+0E01b"));

    // A TV string holds 65,534 bytes; a longer text keeps the whole
    // characters that fit.
    const QString x(1, QLatin1Char('x'));
    // 65534 bytes and the terminator make 65535, the largest length that 16 bits can hold.
    QCOMPARE(context.encode(x.repeated(65534)), QByteArray(65534, 'x'));
    QCOMPARE(context.encode(x.repeated(65535)), QByteArray(65534, 'x'));
    // One byte and 32767 characters of two bytes are 65535, one too many. The last character goes
    // as a whole, so 65533 bytes remain and no half character is left at the end.
    QCOMPARE(context.encode(x + QString::fromUtf8("北").repeated(32767)),
             "x" + QByteArray("\xb1\xb1").repeated(32766));
    // The escape \U+0E01 takes 7 bytes where 4 are free, so it is dropped as a whole and not cut
    // in the middle.
    QCOMPARE(context.encode(x.repeated(65530) + QString::fromUtf8("\u0e01")),
             QByteArray(65530, 'x'));
}

void TestDwgWriter::asciiInCodePages_data()
{
    QTest::addColumn<QString>("codePage");
    // The codec name is what Qt should use for the same code page, so its output serves as the
    // reference.
    QTest::addColumn<QByteArray>("codecName");
    QTest::newRow("GBK") << QStringLiteral("ANSI_936") << QByteArray("GBK");
    QTest::newRow("Shift_JIS") << QStringLiteral("ANSI_932") << QByteArray("windows-932");
    QTest::newRow("Cyrillic") << QStringLiteral("ANSI_1251") << QByteArray("windows-1251");
}

void TestDwgWriter::asciiInCodePages()
{
    // ASCII goes out as the code page has it, even where that is not ASCII
    // (ICU's Shift_JIS moves control characters).
    QFETCH(QString, codePage);
    QFETCH(QByteArray, codecName);
    dwg::Drawing drawing;
    drawing.header.codePage = codePage;
    const dwg::WriteContext context(drawing);
    const QTextCodec *codec = QTextCodec::codecForName(codecName);
    // The codec may be absent from a Qt build; without it there is nothing to compare with.
    QVERIFY(codec);
    for (ushort u = 0; u < 0x80; ++u) {
        const QString c(QChar { u });
        // Characters that the codec cannot encode are passed over, as there is no reference for
        // them.
        if (codec->canEncode(c))
            QCOMPARE(context.encode(c).toHex(), codec->fromUnicode(c).toHex());
    }
}

// Reads the common entity data of a record; the reader stops at the entity's own fields.
struct EntityHead
{
    // 2 means that the owner is implied and the handles begin with the layer; 0 means that the
    // owner's handle is stored first, as for the vertices of a polyline.
    unsigned ownerMode = 0;
    // 256 stands for the colour of the layer.
    int color = 0;
    double lineTypeScale = 0;
    // 3 means that a line type handle is stored after the layer's.
    unsigned lineTypeFlags = 0;
};

// The fields without a place in EntityHead are read just to move on, so each call has to stay even
// where its result is dropped.
EntityHead readEntityHead(probe::BitReader &reader)
{
    EntityHead head;
    reader.bs();
    reader.rl();
    reader.h();
    // Only the size is read, so this works for records without extended data; any other would put
    // the following fields out of step.
    reader.bs(); // EED
    reader.bits(1);
    head.ownerMode = reader.bits(2);
    reader.bl();
    reader.bits(1);
    head.color = reader.bs();
    head.lineTypeScale = reader.bd();
    head.lineTypeFlags = reader.bits(2);
    reader.bits(2);
    reader.bs();
    reader.bits(8);
    return head;
}

void TestDwgWriter::entitiesReadBack()
{
    dwg::Drawing drawing = netDrawing();
    const QString layer = QLatin1String(dwg::NetLayer);
    dwg::Entity arc;
    arc.kind = dwg::EntityKind::Arc;
    arc.layer = layer;
    arc.center = { 12.5, -3.25 };
    arc.radius = 40;
    arc.startAngle = 0.25;
    arc.endAngle = 3.5;
    arc.lineType = QLatin1String(dwg::SlopeLineType);
    arc.lineTypeScale = 2.0;
    arc.color = 9;
    drawing.entities.append(arc);
    dwg::Entity text;
    text.kind = dwg::EntityKind::Text;
    text.layer = layer;
    text.textStyle = QLatin1String(dwg::NetTextStyle);
    text.anchor = { -7.5, 52 };
    text.height = 5;
    text.text = QString::fromUtf8("节理 J1 & <1>");
    text.horizontalAlignment = 1;
    text.verticalAlignment = 3;
    text.rotation = 0.5;
    drawing.entities.append(text);
    dwg::Entity polyline;
    polyline.kind = dwg::EntityKind::Polyline2D;
    polyline.layer = layer;
    polyline.vertices = { { 0, 0 }, { 30, 10 }, { 60, 0 } };
    polyline.lineType = QLatin1String(dwg::ZoneLineType);
    polyline.lineTypeScale = 0.25;
    polyline.color = 150;
    drawing.entities.append(polyline);

    probe::Container container;
    QString error;
    QVERIFY2(probe::readContainer(dwg::encodeDrawing(drawing), &container, &error),
             qPrintable(error));
    const QByteArray objects = container.data.value("AcDb:AcDbObjects");
    QVector<std::pair<uint32_t, uint32_t>> map;
    QVERIFY2(probe::readObjectMap(container.data.value("AcDb:Handles"), &map, &error),
             qPrintable(error));
    // Records stay in the map's order within a type, which is by rising handle, so the vertices
    // come out in the order of the polyline.
    QMap<int, QVector<probe::RecordView>> byType;
    for (const auto &entry : map) {
        const probe::RecordView view = probe::recordAt(objects, int(entry.second));
        byType[view.type].append(view);
    }

    QCOMPARE(byType.value(dwg::TypeArc).size(), 1);
    probe::BitReader a(byType.value(dwg::TypeArc).first().data);
    EntityHead head = readEntityHead(a);
    QCOMPARE(head.ownerMode, 2u);
    QCOMPARE(head.color, 9);
    QCOMPARE(head.lineTypeScale, 2.0);
    QCOMPARE(head.lineTypeFlags, 3u);
    QCOMPARE(a.bd(), 12.5);
    QCOMPARE(a.bd(), -3.25);
    QCOMPARE(a.bd(), 0.0);
    QCOMPARE(a.bd(), 40.0);
    QCOMPARE(a.bits(1), 1u); // no thickness
    QCOMPARE(a.bits(1), 1u); // default extrusion
    QCOMPARE(a.bd(), 0.25);
    QCOMPARE(a.bd(), 3.5);
    // Ending exactly at bitSize shows that no field above was too long, too short or missing; the
    // same reader then continues into the handles.
    QCOMPARE(a.position(),
             qint64(byType.value(dwg::TypeArc).first().bitSize)); // handles start here
    const uint32_t layerHandle = a.h();
    const uint32_t lineTypeHandle = a.h();
    // 0x10 is the layer of the ENDBLK record in objectRecords_data, so this shows that the arc was
    // not simply put on a default layer.
    QVERIFY(layerHandle != 0x10);
    QVERIFY(lineTypeHandle > 0x16);

    probe::BitReader t(byType.value(dwg::TypeText).first().data);
    head = readEntityHead(t);
    QCOMPARE(head.color, 256);
    const unsigned flags = t.bits(8);
    // A set bit means that a field is left out. The value 0x35 leaves 0x02, 0x08, 0x40 and 0x80
    // clear, and these are the fields read below.
    QCOMPARE(flags,
             0x01u | 0x04 | 0x10 | 0x20); // alignment point, rotation, both alignments stored
    // The left end of the baseline: 2 Chinese characters of the full height
    // and 9 single-byte ones of half of it make 32.5; half of that back from
    // the centre and the height down from the top, turned by the rotation.
    const double along = -16.25, across = -5.0;
    const double insertionX = -7.5 + along * std::cos(0.5) - across * std::sin(0.5);
    const double insertionY = 52.0 + along * std::sin(0.5) + across * std::cos(0.5);
    // Compared with a tolerance, since the writer may do the same sum in another order and round
    // differently.
    QVERIFY(std::abs(t.rd() - insertionX) < 1e-9);
    QVERIFY(std::abs(t.rd() - insertionY) < 1e-9);
    // The alignment point is stored relative to the insertion point, so readDD needs that as its
    // default to rebuild the value.
    QCOMPARE(readDD(t, insertionX), -7.5); // the alignment point stays the anchor
    QCOMPARE(readDD(t, insertionY), 52.0);
    t.bits(2); // extrusion and thickness defaults
    QCOMPARE(t.rd(), 0.5);
    QCOMPARE(t.rd(), 5.0);
    QCOMPARE(t.tv(), QByteArray("\xbd\xda\xc0\xed J1 & <1>")); // GBK
    QCOMPARE(t.bs(), 1);
    QCOMPARE(t.bs(), 3);
    QCOMPARE(t.position(), qint64(byType.value(dwg::TypeText).first().bitSize));
    // The text was given the same layer as the arc, so both must refer to the same record.
    QCOMPARE(t.h(), layerHandle);

    probe::BitReader p(byType.value(dwg::TypePolyline2D).first().data);
    head = readEntityHead(p);
    QCOMPARE(head.color, 150);
    QCOMPARE(head.lineTypeScale, 0.25);
    QCOMPARE(head.lineTypeFlags, 3u);
    QCOMPARE(p.bs(), 0);
    QCOMPARE(p.bs(), 0);
    p.bd();
    p.bd();
    p.bits(1);
    p.bd();
    p.bits(1);
    // The number of vertices; as many handles follow in the handle part, between the line type and
    // the SEQEND.
    QCOMPARE(p.bl(), 3u);
    QCOMPARE(p.position(), qint64(byType.value(dwg::TypePolyline2D).first().bitSize));
    QCOMPARE(p.h(), layerHandle);
    // The zone's line type is added after the slope's, so its handle is the higher one.
    QVERIFY(p.h() > lineTypeHandle);
    const uint32_t polylineHandle = byType.value(dwg::TypePolyline2D).first().handle;
    const QVector<probe::RecordView> vertices = byType.value(dwg::TypeVertex2D);
    QCOMPARE(vertices.size(), 3);
    // Reads the polyline's handle list and the vertex records in step: the handle at each place
    // must belong to the vertex with the same coordinates.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(p.h(), vertices[i].handle);
        probe::BitReader v(vertices[i].data);
        head = readEntityHead(v);
        QCOMPARE(head.ownerMode, 0u);
        v.bits(8);
        QCOMPARE(v.bd(), polyline.vertices[i].x());
        QCOMPARE(v.bd(), polyline.vertices[i].y());
        // The remaining five values are stepped over; the position check after them shows that
        // they are there and nothing else is.
        v.bd();
        v.bd();
        v.bd();
        v.bd();
        v.bd();
        QCOMPARE(v.position(), qint64(vertices[i].bitSize));
        // Owner mode 0 puts this handle first, and it leads back to the polyline.
        QCOMPARE(v.h(), polylineHandle); // owner
    }
    QCOMPARE(p.h(), byType.value(dwg::TypeSequenceEnd).first().handle);
}

void TestDwgWriter::unwritablePath()
{
    QTemporaryDir dir;
    // The folder does not exist, so the writer has to report failure and not create it.
    QVERIFY(!dwg::writeDrawing(netDrawing(), dir.path() + QStringLiteral("/missing/net.dwg")));
    const QString path = dir.path() + QStringLiteral("/net.dwg");
    // The same drawing with a usable path: this shows that the failure above came from the path
    // and not from the content.
    QVERIFY(dwg::writeDrawing(netDrawing(), path));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().startsWith("AC1018"));
}

// A core application is enough, as QImage and QColor work without a GUI one, so the tests run
// without a display.
QTEST_GUILESS_MAIN(TestDwgWriter)
#include "tst_dwgwriter.moc"
