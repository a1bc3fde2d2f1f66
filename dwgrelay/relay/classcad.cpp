/*
 * Converts an XML list of lines, polylines, texts, circles and arcs from the clipboard into a
 * drawing and writes it to a file. write() fetches the text and sets up the drawing, ParseXml()
 * limits the length, and readList() checks the version and passes each child element of the root
 * to a ListReader, which appends the entities. A false result at any of the parsing steps travels
 * straight up and ends the conversion before anything is written.
 */
#include "classcad.h"

#include "chunkedxmlreader.h"
#include "dwgrelay/caddrawing.h"
#include "dwgrelay/dwgfilewriter.h"
#include "fileio/replacingfile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <climits>
#include <cmath>
#include <utility>

namespace ACadLib {

namespace {

    using dwg::Entity;
    using dwg::EntityKind;

    // Lists newer than this come from a program that knows more than we do.
    constexpr double NewestVersion = 1.01;
    // Values of a Property's type that select a special line type: ZoneType on polylines and
    // circles, SlopeType on arcs. Other values are accepted and leave the line type alone.
    constexpr int ZoneType = 6;
    constexpr int SlopeType = 1;

    bool readReal(QStringRef text, double *value)
    {
        bool ok = false;
        *value = text.toDouble(&ok);
        // Infinities and NaN would make a drawing no CAD program can show.
        return ok && std::isfinite(*value);
    }

    bool readInteger(QStringRef text, int low, int high, int *value)
    {
        bool ok = false;
        *value = text.toInt(&ok);
        // Both bounds are allowed. Text such as "1.5", or a number too large for an int, already
        // fails in toInt().
        return ok && *value >= low && *value <= high;
    }

    // A missing attribute fails just like a malformed one; no default steps in for it.
    bool readAttribute(const QXmlStreamAttributes &attributes, const char *name, double *value)
    {
        const QLatin1String key(name);
        return attributes.hasAttribute(key) && readReal(attributes.value(key), value);
    }

    bool readAttribute(const QXmlStreamAttributes &attributes, const char *name, int low, int high,
                       int *value)
    {
        const QLatin1String key(name);
        return attributes.hasAttribute(key) && readInteger(attributes.value(key), low, high, value);
    }

    // The defaults matter: they apply to a polyline without a Property child and to every text.
    struct Property
    {
        int type = 0;
        int colour = dwg::ColorIndexByLayer;
        double scale = 1.0;
    };

    // Colour is an AutoCAD colour index: 0 by block .. 256 by layer.
    bool readProperty(const QXmlStreamAttributes &attributes, Property *property)
    {
        // Any integer will do as type, but a colour of 257 or a scale of 0 fails the whole list.
        // The scale is compared last because it must have been read first.
        return readAttribute(attributes, "type", INT_MIN, INT_MAX, &property->type)
            && readAttribute(attributes, "color", 0, dwg::ColorIndexByLayer, &property->colour)
            && readAttribute(attributes, "scale", &property->scale) && property->scale > 0.0;
    }

    // Leaves the reader on the element's end tag, so the caller must not skip the element
    // afterwards.
    bool readElementReal(ChunkedXmlReader &reader, double *value)
    {
        const QString text = reader.readElementText();
        return !reader.xml().hasError() && readReal(QStringRef(&text), value);
    }

    // The children of one entity element, as far as read; the first child
    // of each name counts.
    struct Parts
    {
        // Each flag records that its child has been read. It makes readPart() pass over repeats
        // and lets readShape() see which required parts are missing.
        bool point = false, center = false, radius = false, angle = false, property = false;
        bool txt = false, height = false, align = false;
        // Filled from Point for texts and from Center for circles and arcs.
        QPointF at;
        double radiusValue = 0.0;
        double a1 = 0.0, a2 = 0.0;
        Property prop;
        QString string;
        double heightValue = 0.0;
        int horizontal = 0, vertical = 0;
        double rotation = 0.0;
    };

    // Reads one entity element per readEntity() call and appends the result to the drawing. Each
    // read starts on an element's start tag and, on success, ends on its matching end tag; the
    // loops here and in readList() rely on that to tell a child's end from its parent's.
    class ListReader
    {
    public:
        ListReader(ChunkedXmlReader &chunkedReader, dwg::Drawing &target)
            : reader(chunkedReader), xml(chunkedReader.xml()), drawing(target)
        {
        }

        // Reads the element just started; false ends the whole conversion.
        bool readEntity()
        {
            const QStringRef name = xml.name();
            if (name == QLatin1String("line") || name == QLatin1String("polyline"))
                return readPolyline();
            if (name == QLatin1String("text"))
                return readShape(EntityKind::Text);
            if (name == QLatin1String("circle"))
                return readShape(EntityKind::Circle);
            if (name == QLatin1String("arc"))
                return readShape(EntityKind::Arc);
            // Elements of other names are passed over with all their content and do not count
            // towards MaxObjects.
            reader.skipCurrentElement();
            return !xml.hasError();
        }

    private:
        // Counts entities and polyline points together, so a polyline of three points uses up
        // four. Reaching MaxObjects exactly is still allowed; one more ends the conversion.
        bool count() { return ++objects <= ClassCad::MaxObjects; }

        Entity newEntity(EntityKind kind) const
        {
            Entity entity;
            entity.kind = kind;
            entity.layer = layer;
            return entity;
        }

        // The property's type is not applied here. Callers set the line type before the call,
        // since the drawing receives a copy of the entity.
        void add(Entity &entity, const Property &property)
        {
            entity.color = property.colour;
            entity.lineTypeScale = property.scale;
            drawing.entities.append(entity);
        }

        // Unlike readShape(), this takes the last Property rather than the first, and does without
        // one if there is none.
        bool readPolyline()
        {
            if (!count())
                return false;
            Entity polyline = newEntity(EntityKind::Polyline2D);
            Property property;
            while (reader.readNextStartElement()) {
                const QStringRef name = xml.name();
                if (name == QLatin1String("Point")) {
                    double x = 0, y = 0;
                    if (!readAttribute(xml.attributes(), "x", &x)
                        || !readAttribute(xml.attributes(), "y", &y) || !count())
                        return false;
                    polyline.vertices.append(QPointF(x, y));
                } else if (name == QLatin1String("Property")) {
                    if (!readProperty(xml.attributes(), &property))
                        return false;
                }
                // Needed after a Point or Property too: it moves past the child's end tag.
                // Otherwise readNextStartElement() would meet that tag, return false and end the
                // loop after the first child.
                reader.skipCurrentElement();
            }
            // The loop ends in the same way at the polyline's end tag and on a read error; only
            // this check tells them apart.
            if (xml.hasError())
                return false;
            // Tested after the loop because the Property may stand before, between or after the
            // points.
            if (property.type == ZoneType)
                polyline.lineType = zoneLineType;
            add(polyline, property);
            return true;
        }

        // Reads one child into parts. A repeated child fails its flag test, matches no branch and
        // is skipped at the bottom without its values being checked.
        bool readPart(Parts &parts)
        {
            const QStringRef name = xml.name();
            const QXmlStreamAttributes attributes = xml.attributes();
            if (name == QLatin1String("Point") && !parts.point) {
                double x = 0, y = 0;
                if (!readAttribute(attributes, "x", &x) || !readAttribute(attributes, "y", &y))
                    return false;
                parts.at = QPointF(x, y);
                parts.point = true;
            } else if (name == QLatin1String("Center") && !parts.center) {
                double x = 0, y = 0;
                if (!readAttribute(attributes, "x0", &x) || !readAttribute(attributes, "y0", &y))
                    return false;
                parts.at = QPointF(x, y);
                parts.center = true;
            } else if (name == QLatin1String("Radius") && !parts.radius) {
                parts.radius = true;
                // Returns at once because the text has been read up to the end tag; the skip at
                // the bottom would run on to the end of the parent. Txt and Height return early
                // for the same reason. A radius of 0 is allowed, a negative one is not.
                return readElementReal(reader, &parts.radiusValue) && parts.radiusValue >= 0.0;
            } else if (name == QLatin1String("Angle") && !parts.angle) {
                if (!readAttribute(attributes, "a1", &parts.a1)
                    || !readAttribute(attributes, "a2", &parts.a2))
                    return false;
                parts.angle = true;
            } else if (name == QLatin1String("Property") && !parts.property) {
                if (!readProperty(attributes, &parts.prop))
                    return false;
                parts.property = true;
            } else if (name == QLatin1String("Txt") && !parts.txt) {
                parts.txt = true;
                parts.string = reader.readElementText();
                // A string that is too long fails the list instead of being cut. The limit counts
                // UTF-16 units, and an empty string passes.
                return !xml.hasError() && parts.string.size() <= ClassCad::MaxStringLength;
            } else if (name == QLatin1String("Height") && !parts.height) {
                parts.height = true;
                return readElementReal(reader, &parts.heightValue) && parts.heightValue >= 0.0;
            } else if (name == QLatin1String("Align") && !parts.align) {
                // DXF group codes 72 (0..5) and 73 (0..3).
                if (!readAttribute(attributes, "H", 0, 5, &parts.horizontal)
                    || !readAttribute(attributes, "V", 0, 3, &parts.vertical)
                    || !readAttribute(attributes, "rotate", &parts.rotation))
                    return false;
                parts.align = true;
            }
            // Reached by children that carry only attributes, by repeats and by unknown names.
            reader.skipCurrentElement();
            return !xml.hasError();
        }

        // The children may come in any order, so all are gathered before the parts this kind needs
        // are checked. A part the kind has no use for is ignored, but its values must still be
        // valid: a text with a Property of colour 300 fails.
        bool readShape(EntityKind kind)
        {
            if (!count())
                return false;
            Parts parts;
            while (reader.readNextStartElement()) {
                if (!readPart(parts))
                    return false;
            }
            if (xml.hasError())
                return false;
            Entity entity = newEntity(kind);
            switch (kind) {
            case EntityKind::Text: {
                if (!parts.point || !parts.txt || !parts.height || !parts.align)
                    return false;
                entity.textStyle = textStyle;
                entity.anchor = parts.at;
                entity.height = parts.heightValue;
                entity.text = parts.string;
                entity.horizontalAlignment = parts.horizontal;
                entity.verticalAlignment = parts.vertical;
                entity.rotation = parts.rotation;
                // Texts take the layer's colour.
                add(entity, Property {});
                return true;
            }
            case EntityKind::Circle:
            case EntityKind::Arc:
                if (!parts.center || !parts.radius || !parts.property)
                    return false;
                entity.center = parts.at;
                entity.radius = parts.radiusValue;
                if (kind == EntityKind::Arc) {
                    if (!parts.angle)
                        return false;
                    entity.startAngle = parts.a1;
                    entity.endAngle = parts.a2;
                    // Type 6 on an arc, like type 1 on a circle, changes nothing, as the zone test
                    // below belongs to circles only.
                    if (parts.prop.type == SlopeType)
                        entity.lineType = slopeLineType;
                } else if (parts.prop.type == ZoneType) {
                    entity.lineType = zoneLineType;
                }
                add(entity, parts.prop);
                return true;
            // readEntity() sends polylines to readPolyline(), so this case only completes the
            // switch.
            case EntityKind::Polyline2D:
                break;
            }
            return false;
        }

        ChunkedXmlReader &reader;
        // The same parser that reader drives, for looking at the current token. Moving on must go
        // through reader, which adds the next chunk when the text runs out.
        const QXmlStreamReader &xml;
        dwg::Drawing &drawing;
        int objects = 0;
        // Shared by every entity rather than a copy each.
        const QString layer = QLatin1String(dwg::NetLayer);
        const QString textStyle = QLatin1String(dwg::NetTextStyle);
        const QString zoneLineType = QLatin1String(dwg::ZoneLineType);
        const QString slopeLineType = QLatin1String(dwg::SlopeLineType);
    };

    // The clipboard's text in UTF-8, the form the program puts there: read
    // so, it is not decoded into a copy of twice its size. The formats are
    // those QMimeData::text() reads, in its order.
    QByteArray plainText(const QMimeData &mime)
    {
        const QString utf8Format = QStringLiteral("text/plain;charset=utf-8");
        return mime.data(mime.hasFormat(utf8Format) ? utf8Format : QStringLiteral("text/plain"));
    }

    // Entities read before a failure stay in the drawing, so a caller that gets false must discard
    // it.
    bool readList(ChunkedXmlReader &reader, dwg::Drawing &drawing)
    {
        const QXmlStreamReader &xml = reader.xml();
        if (!reader.readNextStartElement())
            return false;

        // The root's name is not checked, only its version: 1.01 passes, while 1.02 or a missing
        // attribute is refused.
        const QString versionKey = QStringLiteral("version");
        double version = 0.0;
        if (!xml.attributes().hasAttribute(versionKey)
            || !readReal(xml.attributes().value(versionKey), &version) || version > NewestVersion)
            return false;

        ListReader list(reader, drawing);
        bool hasChild = false;
        for (;;) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::Invalid)
                return false;
            // readEntity() consumes the end tags of the root's children, so an end tag seen here
            // is the root's own.
            if (token == QXmlStreamReader::EndElement)
                break; // the root's end
            if (token == QXmlStreamReader::StartElement) {
                hasChild = true;
                if (!list.readEntity())
                    return false;
            } else if (token == QXmlStreamReader::Characters) {
                // Indentation is no child node; other text is, and is skipped.
                hasChild = hasChild || !xml.isWhitespace();
            } else if (token == QXmlStreamReader::Comment
                       || token == QXmlStreamReader::ProcessingInstruction
                       || token == QXmlStreamReader::EntityReference) {
                hasChild = true;
            }
        }
        // The whole text must be well formed, not just the part read.
        return reader.readToEnd() && hasChild;
    }

} // namespace

// Comes before ParseXml(), which appends entities that refer to their layer, text style and line
// types by name but does not add those to the drawing.
bool ClassCad::InitCaddoc(dwg::Drawing &drawing) const
{
    dwg::initCadDrawing(drawing);
    return true;
}

bool ClassCad::ParseXml(const QString &text, dwg::Drawing &drawing) const
{
    if (text.size() > MaxTextLength)
        return false;
    // The reader keeps a pointer to the text, not a copy, so the text must outlive it.
    ChunkedXmlReader reader(text);
    return readList(reader, drawing);
}

// The limit is in UTF-16 units, as for the QString version: a text of two-byte letters may take up
// to twice MaxTextLength in bytes and still pass.
bool ClassCad::ParseXml(const QByteArray &utf8, dwg::Drawing &drawing) const
{
    // No byte decodes to more than one UTF-16 unit: only more bytes than
    // the limit allows units need counting.
    if (utf8.size() > MaxTextLength && ChunkedXmlReader::textLength(utf8) > MaxTextLength)
        return false;
    ChunkedXmlReader reader(utf8);
    return readList(reader, drawing);
}

// Writing is the last step, so a failure in an earlier one leaves whatever is at path untouched.
bool ClassCad::write(const QString &path) const
{
    // The clipboard belongs to the GUI thread of the calling program.
    if (path.isEmpty() || !qGuiApp || QThread::currentThread() != qGuiApp->thread())
        return false;
    // The clipboard owns this object; it is only read here and must not be deleted.
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasText())
        return false;

    dwg::Drawing drawing;
    InitCaddoc(drawing);
    // The temporary byte array lives until the call returns, which is as long as the reader inside
    // needs it.
    if (!ParseXml(plainText(*mime), drawing))
        return false;
    // The drawing is given up to the encoder here and must not be used afterwards.
    return writeFresh(path, dwg::encodeDrawing(std::move(drawing)));
}

bool writeFresh(const QString &path, const QByteArray &bytes)
{
    return writeReplacingFile(path, bytes, 0600);
}

} // namespace ACadLib
