#include "core/datacenter.h"

#include "core/boundedxmlreader.h"
#include "core/stereonetgeometry.h"

#include <QIODevice>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

// Newest file version this program reads, compared in single precision.
constexpr double newestFileVersion = 2.001;

// Above this many planes the wedge lines of one analysis (n(n-1)/2) would no
// longer fit in memory and time; no document entered through the dialog
// comes near it.
constexpr int maxPlanesInFile = 1000;

// Far above what the program writes (the dialogs take names of at most
// 32,767 characters), low enough that a damaged or hostile file costs
// little memory and time before it is refused. The longest label DwgRelay
// takes follows from the text limit.
constexpr qint64 maxDocumentBytes = 16 * 1024 * 1024;
constexpr int maxDocumentTextLength = 65536;

// The format's elements carry at most five attributes (a record's id,
// direction, angle, type and notes) and nest four deep. The limits leave
// room for more and keep the parser's work per byte small: it checks every
// attribute of an element against all the others, and looks every prefixed
// name up through the namespace declarations of all enclosing elements.
constexpr int maxAttributesPerElement = 32;
constexpr int maxElementDepth = 16;

QString number(double value)
{
    return QString::number(value, 'g', 6);
}
QString boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Text that is not a finite number reads as 0 ("nan", "inf", "1e999").
double readNumber(const QStringRef &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// A record's angles as the file holds them, with 6 significant digits: a
// record judged out of range on more digits could be in range once saved,
// and the file would change at the next save.
double readAngle(const QStringRef &text)
{
    return number(readNumber(text)).toDouble();
}

bool readBoolean(const QStringRef &text)
{
    return text == QLatin1String("true");
}

// Element text keeps a carriage return only as a character reference: a raw
// one reads back as a line feed, and the file would change at every save.
void writeTextElement(QXmlStreamWriter &xml, const QString &name, const QString &text)
{
    xml.writeStartElement(name);
    const QStringList lines = text.split(QLatin1Char('\r'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            xml.writeEntityReference(QStringLiteral("#13"));
        xml.writeCharacters(lines.at(i));
    }
    xml.writeEndElement();
}

void writePoint(QXmlStreamWriter &xml, const QString &name, const QPointF &point)
{
    xml.writeEmptyElement(name);
    xml.writeAttribute(QStringLiteral("x"), number(point.x()));
    xml.writeAttribute(QStringLiteral("y"), number(point.y()));
}

void writeRecord(QXmlStreamWriter &xml, const QString &name, const StructuralPlane &record)
{
    const ArcGeometry &g = record.geometry;
    xml.writeStartElement(name);
    xml.writeAttribute(QStringLiteral("id"), QString::number(record.id));
    xml.writeAttribute(QStringLiteral("direction"), number(record.direction));
    xml.writeAttribute(QStringLiteral("angle"), number(record.angle));
    xml.writeAttribute(QStringLiteral("type"), QString::number(record.type));
    xml.writeAttribute(QStringLiteral("notes"), record.notes);
    writePoint(xml, QStringLiteral("StartPoint"), g.StartPoint);
    writePoint(xml, QStringLiteral("MidPoint"), g.MidPoint);
    writePoint(xml, QStringLiteral("EndPoint"), g.EndPoint);
    writePoint(xml, QStringLiteral("PolePoint"), g.PolePoint);
    writePoint(xml, QStringLiteral("CenterPoint"), g.CenterPoint);
    xml.writeEmptyElement(QStringLiteral("CircleRadius"));
    xml.writeAttribute(QStringLiteral("radius"), number(g.CircleRadius));
    xml.writeEmptyElement(QStringLiteral("StartAngle"));
    xml.writeAttribute(QStringLiteral("angle"), number(g.StartAngle));
    xml.writeEmptyElement(QStringLiteral("SpanRadius"));
    xml.writeAttribute(QStringLiteral("angle"), number(g.SpanRadius));
    xml.writeEmptyElement(QStringLiteral("Calculate"));
    xml.writeAttribute(QStringLiteral("calculated"), boolean(record.calculated));
    xml.writeEndElement();
}

QPointF readPoint(const QXmlStreamAttributes &attributes)
{
    return QPointF(readNumber(attributes.value(QLatin1String("x"))),
                   readNumber(attributes.value(QLatin1String("y"))));
}

// A fresh record filled from the current `Slope` or `Dip` element.
StructuralPlane readRecord(BoundedXmlReader &xml)
{
    StructuralPlane record;
    const QXmlStreamAttributes attributes = xml.attributes();
    record.id = attributes.value(QLatin1String("id")).toInt();
    record.direction = readAngle(attributes.value(QLatin1String("direction")));
    record.angle = readAngle(attributes.value(QLatin1String("angle")));
    record.type = attributes.value(QLatin1String("type")).toInt();
    record.notes = attributes.value(QLatin1String("notes")).toString();

    ArcGeometry &g = record.geometry;
    while (xml.readNextStartElement()) {
        const QStringRef name = xml.name();
        const QXmlStreamAttributes child = xml.attributes();
        if (name == QLatin1String("StartPoint"))
            g.StartPoint = readPoint(child);
        else if (name == QLatin1String("MidPoint"))
            g.MidPoint = readPoint(child);
        else if (name == QLatin1String("EndPoint"))
            g.EndPoint = readPoint(child);
        else if (name == QLatin1String("PolePoint"))
            g.PolePoint = readPoint(child);
        else if (name == QLatin1String("CenterPoint"))
            g.CenterPoint = readPoint(child);
        else if (name == QLatin1String("CircleRadius"))
            g.CircleRadius = readNumber(child.value(QLatin1String("radius")));
        else if (name == QLatin1String("StartAngle"))
            g.StartAngle = readNumber(child.value(QLatin1String("angle")));
        else if (name == QLatin1String("SpanRadius"))
            g.SpanRadius = readNumber(child.value(QLatin1String("angle")));
        else if (name == QLatin1String("Calculate"))
            record.calculated = readBoolean(child.value(QLatin1String("calculated")));
        xml.skipCurrentElement();
    }
    // Geometry no projection gives comes from a damaged or hand-made file; the
    // screen, the pictures and the CAD copies would draw it as it stands, far
    // off the net or not at all. The record is projected afresh from its
    // angles instead, as the caller does for every record not calculated;
    // one whose angles are out of range keeps the geometry of a fresh record.
    if (!Stereonet::isPossibleProjection(g)) {
        g = ArcGeometry();
        record.calculated = false;
    }
    return record;
}

void readBaseInfo(BoundedXmlReader &xml, BaseInfo &info)
{
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        const QString text = xml.readElementText();
        // Text cut short by an error is not taken.
        if (xml.hasError())
            return;
        const QStringRef value(&text);
        if (name == QLatin1String("ProjectName"))
            info.ProjectName = text;
        else if (name == QLatin1String("UpperMode"))
            info.UpperMode = readBoolean(value);
        else if (name == QLatin1String("BigCircle"))
            info.BigCircle = readBoolean(value);
        else if (name == QLatin1String("ShowMark"))
            info.ShowMark = value.toShort();
        else if (name == QLatin1String("IncludedAnglePlanar"))
            info.IncludedAnglePlanar = readNumber(value);
        else if (name == QLatin1String("FrictionAnglePlanar"))
            info.FrictionAnglePlanar = readNumber(value);
        else if (name == QLatin1String("Topple"))
            info.Topple = readBoolean(value);
        else if (name == QLatin1String("IncludedAngleTopple"))
            info.IncludedAngleTopple = readNumber(value);
        else if (name == QLatin1String("FrictionAngleTopple"))
            info.FrictionAngleTopple = readNumber(value);
    }
}

} // namespace

bool DataCenter::writeDocument(QIODevice *device)
{
    QXmlStreamWriter xml(device);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("DipData"));

    xml.writeEmptyElement(QStringLiteral("FileVer"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));

    xml.writeStartElement(QStringLiteral("BaseInfo"));
    writeTextElement(xml, QStringLiteral("ProjectName"), baseInfo.ProjectName);
    xml.writeTextElement(QStringLiteral("UpperMode"), boolean(baseInfo.UpperMode));
    xml.writeTextElement(QStringLiteral("BigCircle"), boolean(baseInfo.BigCircle));
    xml.writeTextElement(QStringLiteral("ShowMark"), QString::number(baseInfo.ShowMark));
    xml.writeTextElement(QStringLiteral("IncludedAnglePlanar"),
                         number(baseInfo.IncludedAnglePlanar));
    xml.writeTextElement(QStringLiteral("FrictionAnglePlanar"),
                         number(baseInfo.FrictionAnglePlanar));
    xml.writeTextElement(QStringLiteral("Topple"), boolean(baseInfo.Topple));
    xml.writeTextElement(QStringLiteral("IncludedAngleTopple"),
                         number(baseInfo.IncludedAngleTopple));
    xml.writeTextElement(QStringLiteral("FrictionAngleTopple"),
                         number(baseInfo.FrictionAngleTopple));
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("Slopes"));
    writeRecord(xml, QStringLiteral("Slope"), slope);
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("Dips"));
    for (const StructuralPlane &plane : qAsConst(planes))
        writeRecord(xml, QStringLiteral("Dip"), plane);
    xml.writeEndElement();

    xml.writeEndElement();
    xml.writeEndDocument();
    return true;
}

bool DataCenter::readDocument(QIODevice *device)
{
    BoundedXmlReader xml(
        device,
        { maxDocumentBytes, maxDocumentTextLength, maxAttributesPerElement, maxElementDepth });
    // A well-formed file of another kind is refused: opening it as an empty
    // document and saving would overwrite it.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("DipData"))
        return false;

    while (xml.readNextStartElement()) {
        const QStringRef name = xml.name();
        if (name == QLatin1String("FileVer")) {
            // Overflowing text reads as infinity and counts as newer.
            if (xml.attributes().value(QLatin1String("version")).toFloat() > newestFileVersion)
                return false;
            xml.skipCurrentElement();
        } else if (name == QLatin1String("BaseInfo")) {
            readBaseInfo(xml, baseInfo);
        } else if (name == QLatin1String("Slopes")) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("Slope"))
                    slope = readRecord(xml);
                else
                    xml.skipCurrentElement();
            }
        } else if (name == QLatin1String("Dips")) {
            planes.clear();
            while (xml.readNextStartElement()) {
                if (xml.name() != QLatin1String("Dip")) {
                    xml.skipCurrentElement();
                    continue;
                }
                if (planes.size() == maxPlanesInFile)
                    return false;
                planes.append(readRecord(xml));
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    // Anything but comments and white space after the root is damage.
    return xml.readToEnd();
}
