#include "cad/makedxf.h"

#include <QFile>
#include <QTextCodec>
#include <QTextStream>

#include <algorithm>
#include <cstring>

// The templates are compiled into a static library, whose resource
// registration the linker drops unless something refers to it.
static void registerTemplates()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(dxf);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

// Every line of the file goes through here: DXF wants CR LF on every
// platform, not only where text mode supplies it.
template<typename Text> void endLine(QTextStream &out, const Text &text)
{
    out << text << QLatin1String("\r\n");
}

bool isControl(QChar c)
{
    return c.unicode() < 0x20;
}

// One group: the code (with the leading space of generated records) and its
// value. A value is one line: a line break in a note read from a file would
// end the value early and start groups of its own.
void group(QTextStream &out, const char *code, const QString &value)
{
    endLine(out, QLatin1String(code));
    if (std::none_of(value.begin(), value.end(), isControl)) {
        endLine(out, value);
        return;
    }
    QString line = value;
    std::replace_if(line.begin(), line.end(), isControl, QLatin1Char(' '));
    endLine(out, line);
}

void group(QTextStream &out, const char *code, double value)
{
    char buffer[cadNumberSize];
    endLine(out, QLatin1String(code));
    endLine(out, cadNumber(value, buffer));
}

void group(QTextStream &out, const char *code, int value)
{
    group(out, code, QString::number(value));
}

void groupPoint(QTextStream &out, const char *xCode, const char *yCode, const char *zCode, double x,
                double y)
{
    group(out, xCode, x);
    group(out, yCode, y);
    group(out, zCode, QStringLiteral("0.0"));
}

QString handleText(int handle)
{
    return QString::number(handle, 16);
}

void entityStart(QTextStream &out, const char *name, int handle)
{
    group(out, " 0", QLatin1String(name));
    group(out, " 5", handleText(handle));
    group(out, " 100", QStringLiteral("AcDbEntity"));
    group(out, " 8", QStringLiteral("KSCPTY"));
}

void lineRecord(QTextStream &out, int handle, double x1, double y1, double x2, double y2,
                int colour, int type, double scale)
{
    entityStart(out, "LINE", handle);
    group(out, " 62", colour);
    group(out, " 370", QStringLiteral("-1"));
    if (type == 6) {
        group(out, " 6", QStringLiteral("ACAD_ISO02W100"));
        group(out, " 48", scale);
    }
    group(out, " 100", QStringLiteral("AcDbLine"));
    groupPoint(out, " 10", " 20", " 30", x1, y1);
    groupPoint(out, " 11", " 21", " 31", x2, y2);
}

// Copies a template, writing the handle h + N for each line "{h+N}".
bool copyTemplate(QTextStream &out, const QString &resource, int lastHandle)
{
    registerTemplates();
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    const QLatin1String marker("{h+");
    int start = 0;
    while (start < text.size()) {
        int end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        int length = end - start;
        if (length > 0 && text.at(start + length - 1) == '\r')
            --length;
        const QLatin1String line(text.constData() + start, length);
        if (line.startsWith(marker) && line.endsWith(QLatin1Char('}')))
            endLine(out, handleText(lastHandle + line.at(marker.size()).toLatin1() - '0'));
        else
            endLine(out, line);
        start = end + 1;
    }
    return true;
}

// GBK carries the character: the codec gives it back from its bytes. The
// codec turns what GBK lacks (U+9FA6..U+9FFF, Hangul, the yen sign) into "?",
// but drops the default-ignorable characters (soft hyphen, zero-width and
// direction marks, variation selectors, U+FEFF) without a trace.
bool carried(QTextDecoder &decoder, const QByteArray &bytes, QStringView text)
{
    return QStringView(decoder.toUnicode(bytes)) == text;
}

// A run of non-ASCII characters in GBK. A character GBK cannot carry is
// written as \U+XXXX, which a CAD program reads as the character itself. A
// character beyond the basic plane has no such escape and stays one "?".
QByteArray encodeRun(QTextEncoder &encoder, QTextDecoder &decoder, const QChar *run, int length)
{
    const QStringView text(run, length);
    // Surrogates never reach the encoder: a pair stands for one "?", and a
    // lone one must not stay in the encoder's state for the next run.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); })) {
        const QByteArray encoded = encoder.fromUnicode(run, length);
        if (carried(decoder, encoded, text))
            return encoded;
    }
    QByteArray encoded;
    for (int i = 0; i < length; ++i) {
        const QChar c = run[i];
        if (c.isSurrogate()) {
            if (c.isHighSurrogate() && i + 1 < length && run[i + 1].isLowSurrogate())
                ++i;
            encoded += '?';
            continue;
        }
        const QByteArray one = encoder.fromUnicode(&c, 1);
        if (carried(decoder, one, QStringView(&c, 1)))
            encoded += one;
        else
            encoded += QString::asprintf("\\U+%04X", c.unicode()).toLatin1();
    }
    return encoded;
}

} // namespace

MakeDxf::MakeDxf(QObject *parent) : QObject(parent) { }

QByteArray MakeDxf::encode(const QString &text)
{
    // Nearly all of a drawing is ASCII, which GBK keeps as it is; only the
    // runs of other characters (labels, notes) go through the codec.
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    // One encoder and decoder for all runs: the codec alone would set up a
    // converter per call.
    QTextEncoder encoder(codec);
    QTextDecoder decoder(codec);
    QByteArray bytes(text.size(), Qt::Uninitialized);
    int used = 0;
    const QChar *const end = text.constData() + text.size();
    for (const QChar *run = text.constData(); run < end;) {
        const QChar *next = run;
        while (next < end && next->unicode() < 0x80)
            ++next;
        if (next > run) {
            // Qt's own Latin-1 conversion is vectorised; a per-character copy is not.
            const QByteArray ascii = QStringView(run, next).toLatin1();
            std::memcpy(bytes.data() + used, ascii.constData(), size_t(ascii.size()));
            used += ascii.size();
            run = next;
        }
        while (next < end && next->unicode() >= 0x80)
            ++next;
        if (next > run) {
            const QByteArray encoded = encodeRun(encoder, decoder, run, int(next - run));
            bytes.resize(used + encoded.size() + int(end - next));
            std::memcpy(bytes.data() + used, encoded.constData(), size_t(encoded.size()));
            used += encoded.size();
            run = next;
        }
    }
    bytes.resize(used);
    return bytes;
}

bool MakeDxf::writeHead(QTextStream &out, int lastHandle) const
{
    return copyTemplate(out, QStringLiteral(":/dxf/head.dxf"), lastHandle);
}

bool MakeDxf::writeEnd(QTextStream &out, int lastHandle) const
{
    return copyTemplate(out, QStringLiteral(":/dxf/end.dxf"), lastHandle);
}

int MakeDxf::writeArc(QTextStream &out, int handle, double x, double y, double radius,
                      double startAngle, double endAngle, int type, int colour, double scale) const
{
    entityStart(out, "ARC", ++handle);
    group(out, " 62", colour);
    group(out, " 370", QStringLiteral("-1"));
    if (type == 1) {
        group(out, " 48", scale);
        group(out, " 6", QStringLiteral("CPTYBP"));
    }
    group(out, " 100", QStringLiteral("AcDbCircle"));
    groupPoint(out, " 10", " 20", " 30", x, y);
    group(out, " 40", radius);
    group(out, " 100", QStringLiteral("AcDbArc"));
    group(out, " 50", startAngle);
    group(out, " 51", endAngle);
    return handle;
}

int MakeDxf::writeCircle(QTextStream &out, int handle, double x, double y, double radius, int type,
                         int colour, double scale) const
{
    entityStart(out, "CIRCLE", ++handle);
    if (type == 6) {
        group(out, " 6", QStringLiteral("ACAD_ISO02W100"));
        group(out, " 48", scale);
    }
    group(out, " 62", colour);
    group(out, " 100", QStringLiteral("AcDbCircle"));
    groupPoint(out, " 10", " 20", " 30", x, y);
    group(out, " 40", radius);
    return handle;
}

int MakeDxf::writeLine(QTextStream &out, int handle, double x1, double y1, double x2, double y2,
                       int type, double scale) const
{
    lineRecord(out, ++handle, x1, y1, x2, y2, type == 6 ? 150 : 256, type, scale);
    return handle;
}

int MakeDxf::writeCross(QTextStream &out, int handle, double x, double y, int radius) const
{
    const double d = 0.02 * radius;
    lineRecord(out, ++handle, x - d, y + d, x + d, y - d, 1, 0, 1.0);
    lineRecord(out, ++handle, x + d, y + d, x - d, y - d, 1, 0, 1.0);
    return handle;
}

int MakeDxf::writePolylineHeader(QTextStream &out, int handle, int vertexCount, int type,
                                 double scale) const
{
    entityStart(out, "LWPOLYLINE", ++handle);
    group(out, " 62", type == 6 ? 150 : 256);
    if (type == 6) {
        group(out, " 6", QStringLiteral("ACAD_ISO02W100"));
        group(out, " 48", scale);
    }
    group(out, " 100", QStringLiteral("AcDbPolyline"));
    group(out, " 90", vertexCount);
    group(out, " 70", 0);
    return handle;
}

void MakeDxf::writeVertex(QTextStream &out, double x, double y) const
{
    group(out, " 10", x);
    group(out, " 20", y);
}

int MakeDxf::writeText(QTextStream &out, int handle, double x, double y, double height,
                       const QString &string, int horizontal, int vertical, double rotation) const
{
    entityStart(out, "TEXT", ++handle);
    group(out, " 62", 256);
    group(out, " 370", QStringLiteral("-1"));
    group(out, " 100", QStringLiteral("AcDbText"));
    groupPoint(out, " 10", " 20", " 30", x, y);
    group(out, " 40", height);
    group(out, " 1", string);
    group(out, " 50", rotation);
    group(out, " 7", QStringLiteral("CPTYZT"));
    group(out, " 72", horizontal);
    groupPoint(out, " 11", " 21", " 31", x, y);
    group(out, " 100", QStringLiteral("AcDbText"));
    group(out, " 73", vertical);
    return handle;
}

int MakeDxf::writeCompass(QTextStream &out, int handle, int radius, double textHeight) const
{
    DxfSink sink(out, handle);
    drawCompass(sink, radius, textHeight, false);
    return sink.lastHandle();
}

DxfSink::DxfSink(QTextStream &stream, int lastHandle) : out(stream), handle(lastHandle) { }

DxfSink::DxfSink(EncodedText &dxfText, int lastHandle)
    : out(dxfText.stream()), chunked(&dxfText), handle(lastHandle)
{
}

void DxfSink::entityEnded()
{
    if (chunked)
        chunked->entityEnded();
}

void DxfSink::arc(QPointF centre, double radius, double startAngle, double endAngle, int type,
                  int colour, double scale)
{
    handle = dxf.writeArc(out, handle, centre.x(), centre.y(), radius, startAngle, endAngle, type,
                          colour, scale);
    entityEnded();
}

void DxfSink::circle(QPointF centre, double radius, int type, int colour, double scale)
{
    handle = dxf.writeCircle(out, handle, centre.x(), centre.y(), radius, type, colour, scale);
    entityEnded();
}

// A LINE's colour follows from its type (zone or plain).
void DxfSink::line(QPointF from, QPointF to, int type, int, double scale)
{
    handle = dxf.writeLine(out, handle, from.x(), from.y(), to.x(), to.y(), type, scale);
    entityEnded();
}

void DxfSink::cross(QPointF centre, int radius)
{
    handle = dxf.writeCross(out, handle, centre.x(), centre.y(), radius);
    entityEnded();
}

void DxfSink::polyline(const QVector<QPointF> &points, int type, double scale)
{
    handle = dxf.writePolylineHeader(out, handle, points.size(), type, scale);
    for (const QPointF &point : points)
        dxf.writeVertex(out, point.x(), point.y());
    entityEnded();
}

void DxfSink::text(QPointF position, double height, const QString &string, int horizontal,
                   int vertical, double rotation)
{
    handle = dxf.writeText(out, handle, position.x(), position.y(), height, string, horizontal,
                           vertical, rotation);
    entityEnded();
}
