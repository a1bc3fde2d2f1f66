/*
 * Encodes drawing entities as XML elements and calls the external library that turns the list into
 * a DWG file. XmlSink receives the entities of the shared drawing code and passes each to the
 * matching MakeDwg method, then reports the end of the entity so that an attached EncodedText can
 * encode a full chunk. MakeDwg keeps no drawing state: everything goes straight to the writer it
 * is given. The library receives only the output path, so the list must be on the clipboard before
 * the call.
 */
#include "cad/makedwg.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QXmlStreamWriter>

namespace {

// Sinks take angles in degrees, but the entity list holds radians; the conversion happens only
// while attributes are written.
constexpr double radiansPerDegree = 0.017453292519943295;

extern "C" {
using WriteDwgFunction = bool (*)(const char16_t *path);
}

void writePoint(QXmlStreamWriter &writer, double x, double y)
{
    writer.writeStartElement(QStringLiteral("Point"));
    writer.writeAttribute(QStringLiteral("x"), cadNumber(x));
    writer.writeAttribute(QStringLiteral("y"), cadNumber(y));
    writer.writeEndElement();
}

// Writes two sibling elements, Center and Radius, into the element that is open; the caller opens
// and closes that one.
void writeCentre(QXmlStreamWriter &writer, double x, double y, double radius)
{
    writer.writeStartElement(QStringLiteral("Center"));
    writer.writeAttribute(QStringLiteral("x0"), cadNumber(x));
    writer.writeAttribute(QStringLiteral("y0"), cadNumber(y));
    writer.writeEndElement();
    writer.writeTextElement(QStringLiteral("Radius"), cadNumber(radius));
}

void writeProperty(QXmlStreamWriter &writer, int type, int colour, double scale)
{
    writer.writeStartElement(QStringLiteral("Property"));
    writer.writeAttribute(QStringLiteral("type"), QString::number(type));
    writer.writeAttribute(QStringLiteral("color"), QString::number(colour));
    writer.writeAttribute(QStringLiteral("scale"), cadNumber(scale));
    writer.writeEndElement();
}

// Callers may pass a null `failure` when they need no message.
void setFailure(QString *failure, const QString &message)
{
    if (failure)
        *failure = message;
}

} // namespace

MakeDwg::MakeDwg(QObject *parent) : QObject(parent) { }

void MakeDwg::writeArc(QXmlStreamWriter &writer, double x, double y, double radius,
                       double startAngle, double endAngle, int type, int colour, double scale) const
{
    writer.writeStartElement(QStringLiteral("arc"));
    writeCentre(writer, x, y, radius);
    writer.writeStartElement(QStringLiteral("Angle"));
    writer.writeAttribute(QStringLiteral("a1"), cadNumber(startAngle * radiansPerDegree));
    writer.writeAttribute(QStringLiteral("a2"), cadNumber(endAngle * radiansPerDegree));
    // Angle is closed first so that Property becomes its sibling and not its child.
    writer.writeEndElement();
    writeProperty(writer, type, colour, scale);
    writer.writeEndElement();
}

void MakeDwg::writeCircle(QXmlStreamWriter &writer, double x, double y, double radius, int type,
                          int colour, double scale) const
{
    writer.writeStartElement(QStringLiteral("circle"));
    writeCentre(writer, x, y, radius);
    writeProperty(writer, type, colour, scale);
    writer.writeEndElement();
}

void MakeDwg::writeLine(QXmlStreamWriter &writer, double x1, double y1, double x2, double y2,
                        int type, int colour, double scale) const
{
    writer.writeStartElement(QStringLiteral("line"));
    writePoint(writer, x1, y1);
    writePoint(writer, x2, y2);
    writeProperty(writer, type, colour, scale);
    writer.writeEndElement();
}

void MakeDwg::writeCross(QXmlStreamWriter &writer, double x, double y, int radius) const
{
    // Half the width of the cross, 2% of the net radius: 1 unit at R = 50, so the strokes span 2
    // units each way.
    const double d = 0.02 * radius;
    // The list has no element for a cross; it becomes two separate line elements.
    writeLine(writer, x - d, y + d, x + d, y - d, 0, 1, 1.0);
    writeLine(writer, x + d, y + d, x - d, y - d, 0, 1, 1.0);
}

void MakeDwg::writePolyline(QXmlStreamWriter &writer, const QVector<QPointF> &points, int type,
                            double scale) const
{
    writer.writeStartElement(QStringLiteral("polyline"));
    for (const QPointF &point : points)
        writePoint(writer, point.x(), point.y());
    // The colour is fixed because a polyline call carries none; 150 is also the value drawZones
    // uses for its circle and lines.
    writeProperty(writer, type, 150, scale);
    writer.writeEndElement();
}

void MakeDwg::writeText(QXmlStreamWriter &writer, double x, double y, double height,
                        const QString &string, int horizontal, int vertical, double rotation) const
{
    writer.writeStartElement(QStringLiteral("text"));
    writePoint(writer, x, y);
    // writeTextElement escapes characters such as & and <, so labels can be passed as they are.
    writer.writeTextElement(QStringLiteral("Txt"), string);
    writer.writeTextElement(QStringLiteral("Height"), cadNumber(height));
    writer.writeStartElement(QStringLiteral("Align"));
    writer.writeAttribute(QStringLiteral("H"), QString::number(horizontal));
    writer.writeAttribute(QStringLiteral("V"), QString::number(vertical));
    writer.writeAttribute(QStringLiteral("rotate"), cadNumber(rotation * radiansPerDegree));
    writer.writeEndElement();
    writer.writeEndElement();
}

void MakeDwg::writeCompass(QXmlStreamWriter &writer, int radius, double textHeight) const
{
    XmlSink sink(writer);
    // The last argument selects the upward vertical arm that the entity list uses.
    drawCompass(sink, radius, textHeight, true);
}

bool MakeDwg::callDwgLibrary(const QString &path, QString *failure) const
{
    return callDwgLibrary(libraryCandidates(), path, failure);
}

QStringList MakeDwg::libraryCandidates()
{
    const QString name = QStringLiteral("DwgRelay");
    // The copy beside the program is tried first, then the bare name, which leaves the search to
    // the system. QLibrary adds the platform's prefix and suffix to either.
    return { QDir(QCoreApplication::applicationDirPath()).filePath(name), name };
}

bool MakeDwg::callDwgLibrary(const QStringList &candidates, const QString &path,
                             QString *failure) const
{
    QLibrary library;
    // Stays false for an empty candidate list too, which then ends in the same message as a
    // library that cannot be loaded.
    bool loaded = false;
    for (const QString &candidate : candidates) {
        library.setFileName(candidate);
        // The loop stops at the first candidate that loads, so `library` still refers to that one
        // when the symbol is resolved.
        if ((loaded = library.load()))
            break;
    }
    if (!loaded) {
        setFailure(failure, tr("无法找到DwgRelay.dll文件"));
        return false;
    }
    // The library stays loaded: QLibrary does not unload on destruction.
    const auto writeDwg = reinterpret_cast<WriteDwgFunction>(library.resolve("writeDwg"));
    // A library can load and still lack the function, so this case has its own message.
    if (!writeDwg) {
        setFailure(failure, tr("生成图形文件失败"));
        return false;
    }
    // utf16() gives a zero-terminated string that belongs to `path` and lasts through the call. A
    // false result from the library leaves `failure` untouched, so callers must look at the return
    // value and not just at the message.
    return writeDwg(reinterpret_cast<const char16_t *>(path.utf16()));
}

XmlSink::XmlSink(QXmlStreamWriter &xmlWriter) : writer(xmlWriter) { }

// `text` must be the one whose string the writer appends to, and it has to outlive the sink, which
// keeps only a pointer.
XmlSink::XmlSink(QXmlStreamWriter &xmlWriter, EncodedText &text) : writer(xmlWriter), chunked(&text)
{
}

// Must run only after an entity's outer element is closed, because the text may be encoded and
// emptied here. Without an attached text it does nothing.
void XmlSink::entityEnded()
{
    if (chunked)
        chunked->entityEnded();
}

void XmlSink::arc(QPointF centre, double radius, double startAngle, double endAngle, int type,
                  int colour, double scale)
{
    dwg.writeArc(writer, centre.x(), centre.y(), radius, startAngle, endAngle, type, colour, scale);
    entityEnded();
}

void XmlSink::circle(QPointF centre, double radius, int type, int colour, double scale)
{
    dwg.writeCircle(writer, centre.x(), centre.y(), radius, type, colour, scale);
    entityEnded();
}

void XmlSink::line(QPointF from, QPointF to, int type, int colour, double scale)
{
    dwg.writeLine(writer, from.x(), from.y(), to.x(), to.y(), type, colour, scale);
    entityEnded();
}

void XmlSink::cross(QPointF centre, int radius)
{
    dwg.writeCross(writer, centre.x(), centre.y(), radius);
    // Called once for both lines of the cross, so a chunk does not end between them.
    entityEnded();
}

// The entity list gives every outline the zone colour.
void XmlSink::polyline(const QVector<QPointF> &points, int type, double scale)
{
    dwg.writePolyline(writer, points, type, scale);
    entityEnded();
}

void XmlSink::text(QPointF position, double height, const QString &string, int horizontal,
                   int vertical, double rotation)
{
    // Height stays in drawing units; only the rotation is converted, inside writeText.
    dwg.writeText(writer, position.x(), position.y(), height, string, horizontal, vertical,
                  rotation);
    entityEnded();
}
