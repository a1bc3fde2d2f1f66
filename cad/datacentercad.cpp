/*
 * Turns the computed slope, planes, wedges and zones into a CAD drawing, either as DXF or as the
 * XML list that the DWG library reads from the clipboard. The draw functions speak only to a
 * CadSink, so both formats get the same entities in the same order: frame, slope, planes with
 * their wedges, then zones. The DXF path also passes a running handle through these steps.
 * Geometry is held for a net of radius 1 and multiplied by the radius here, so it must be computed
 * before a drawing is written.
 */
#include "core/datacenter.h"

#include "cad/makedwg.h"
#include "cad/makedxf.h"
#include "core/netlabels.h"
#include "fileio/replacingfile.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextStream>
#include <QXmlStreamWriter>

namespace {

// The text beside a point mark: numbers in mode 1, the full label in mode 3.
QString pointLabel(qint16 showMark, const QString &number, const QString &full)
{
    // Other modes give an empty label, which the point label functions still pass on as a text
    // entity.
    return showMark == 1 ? number : showMark == 3 ? full : QString();
}

int planeColour(const DataCenter &data, int type)
{
    switch (type) {
    case Joint:
    case Bedding:
    case Fault:
        // The index relies on Joint, Bedding and Fault being consecutive values in the order of
        // cadColors.
        return data.cadColors[type - Joint];
    default:
        return 256;
    }
}

double arcEndAngle(const ArcGeometry &geometry)
{
    // Arcs run from the start angle over the span, and the end is brought back below 360: a start
    // of 300 with a span of 120 ends at 60. One subtraction is enough while the sum stays under
    // 720.
    const double end = geometry.StartAngle + geometry.SpanRadius;
    return end >= 360 ? end - 360 : end;
}

void drawArc(CadSink &sink, const ArcGeometry &geometry, int radius, int type, int colour,
             double scale)
{
    sink.arc(geometry.CenterPoint * radius, radius * geometry.CircleRadius, geometry.StartAngle,
             arcEndAngle(geometry), type, colour, scale);
}

// A full label sits beyond the arc end further east, above the end when it
// lies north of the x axis and below it otherwise.
void drawArcLabel(CadSink &sink, const ArcGeometry &geometry, int radius, double textHeight,
                  const QString &label)
{
    // When both ends have the same x, the start point is taken.
    const QPointF end
        = geometry.EndPoint.x() > geometry.StartPoint.x() ? geometry.EndPoint : geometry.StartPoint;
    // The gap of 0.08 is a share of the radius, so it grows with the drawing: 4 units at R = 50.
    // An end exactly on the x axis counts as north.
    sink.text(QPointF(radius * (end.x() + 0.08), radius * end.y()), textHeight, label, 0,
              end.y() < 0 ? 3 : 1, 0);
}

void drawPointLabel(CadSink &sink, QPointF point, int radius, double textHeight,
                    const QString &label)
{
    sink.text(QPointF(radius * (point.x() + 0.02), radius * point.y()), textHeight, label, 0, 1, 0);
}

void drawSlope(CadSink &sink, const DataCenter &data, int radius, double textHeight)
{
    // The slope arc takes a scale that follows the radius, 2 at R = 50, where the plane arcs use a
    // constant 1.0.
    drawArc(sink, data.slope.geometry, radius, data.slope.type, 256, 0.04 * radius);
    const qint16 showMark = data.baseInfo.ShowMark;
    if (showMark == 2 || showMark == 3)
        drawArcLabel(sink, data.slope.geometry, radius, textHeight,
                     NetLabels::slopeFull(data.slope));
}

void drawWedges(CadSink &sink, const DataCenter &data, int radius, double textHeight, bool atPole)
{
    // The wedge lines are nearly all of a large drawing.
    ProgressCounter progress(data.progressCallback(), data.wedges.size());
    for (const StructuralPlane &wedge : data.wedges) {
        progress.advance();
        // Wedges must use the same kind of point as the planes they are drawn with: poles in the
        // pole drawing, arc midpoints among great circles.
        const QPointF point = atPole ? wedge.geometry.PolePoint : wedge.geometry.MidPoint;
        // The centre is scaled here, but the radius goes along unscaled by any factor because the
        // sink derives the size of the cross from it.
        sink.cross(point * radius, radius);
        drawPointLabel(sink, point, radius, textHeight,
                       pointLabel(data.baseInfo.ShowMark, NetLabels::wedgeNumber(wedge),
                                  NetLabels::wedgeFull(wedge)));
    }
}

void drawGreatCircles(CadSink &sink, const DataCenter &data, int radius, double textHeight)
{
    const qint16 showMark = data.baseInfo.ShowMark;
    for (const StructuralPlane &plane : data.planes) {
        const int colour = planeColour(data, plane.type);
        drawArc(sink, plane.geometry, radius, plane.type, colour, 1.0);
        sink.circle(plane.geometry.MidPoint * radius, 0.01 * radius, plane.type, colour, 1.0);
        // Mode 1 puts the number at the midpoint mark, while modes 2 and 3 put the full label at
        // the arc end; any other mode leaves the plane unlabelled.
        if (showMark == 1)
            drawPointLabel(sink, plane.geometry.MidPoint, radius, textHeight,
                           NetLabels::planeNumber(plane));
        else if (showMark == 2 || showMark == 3)
            drawArcLabel(sink, plane.geometry, radius, textHeight, NetLabels::planeFull(plane));
    }
    drawWedges(sink, data, radius, textHeight, false);
}

void drawPoles(CadSink &sink, const DataCenter &data, int radius, double textHeight)
{
    for (const StructuralPlane &plane : data.planes) {
        sink.circle(plane.geometry.PolePoint * radius, 0.01 * radius, plane.type,
                    planeColour(data, plane.type), 1.0);
        drawPointLabel(sink, plane.geometry.PolePoint, radius, textHeight,
                       pointLabel(data.baseInfo.ShowMark, NetLabels::planeNumber(plane),
                                  NetLabels::poleFull(plane)));
    }
    drawWedges(sink, data, radius, textHeight, true);
}

bool writeAll(QIODevice *device, const QByteArray &bytes)
{
    // A short write counts as failure just as an error does, since neither returns the full size.
    return device->write(bytes) == bytes.size();
}

} // namespace

QByteArray DataCenter::entityList() const
{
    // Kept in UTF-8 as it is written: as a string, the list of a large
    // document takes twice as much. A writer on a string leaves the encoding
    // out of the declaration, so it is written here; the writer starts the
    // root on the next line, as after its own.
    EncodedText list([](const QString &text) { return text.toUtf8(); });
    list.string()->append(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QXmlStreamWriter writer(list.string());
    writer.setAutoFormatting(true);
    writer.writeStartElement(QStringLiteral("entities"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));

    const MakeDwg dwg;
    const int radius = cadRadius;
    // The text height is a percentage of the radius: 5 at R = 50 gives 2.5 drawing units.
    const double textHeight = (cadTextHeight * 0.01) * radius;
    dwg.writeCompass(writer, radius, textHeight);
    {
        // This sink is not given the list, so the slope adds to the text without encoding it; the
        // sinks for planes and wedges, which can be many, do get it.
        XmlSink sink(writer);
        drawSlope(sink, *this, radius, textHeight);
    }
    if (baseInfo.BigCircle)
        writeXmlGreatCircles(writer, list, radius, textHeight);
    else
        writeXmlPoles(writer, list, radius, textHeight);
    judgeZone.writeZonesXml(writer, radius, slope.direction);

    // The root is closed before bytes() encodes the remaining text; anything written later would
    // be missing from the result.
    writer.writeEndElement();
    writer.writeEndDocument();
    return list.bytes();
}

bool DataCenter::writeDxf(const QString &path)
{
    // The drawing is produced inside the callback, whose result tells whether every byte was
    // accepted.
    return writeReplacingFile(
        path, [this](QIODevice *file) { return writeDxfDrawing(file); }, 0600);
}

QByteArray DataCenter::dxfDrawing() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeDxfDrawing(&buffer);
    return buffer.data();
}

bool DataCenter::writeDxfDrawing(QIODevice *device) const
{
    // The head carries $HANDSEED, the first handle after the entities, so
    // the entities are written first.
    const MakeDxf dxf;
    const int radius = cadRadius;
    const double textHeight = (cadTextHeight * 0.01) * radius;
    EncodedText entities(MakeDxf::encode);
    // Each section receives the last handle used so far and returns its own last one. Dropping a
    // returned value would make the next section repeat handles, which must be unique in a DXF
    // file.
    int handle
        = dxf.writeCompass(entities.stream(), MakeDxf::lastTemplateHandle, radius, textHeight);
    {
        DxfSink sink(entities, handle);
        drawSlope(sink, *this, radius, textHeight);
        handle = sink.lastHandle();
    }
    handle = baseInfo.BigCircle ? writeDxfGreatCircles(entities, handle, radius, textHeight)
                                : writeDxfPoles(entities, handle, radius, textHeight);
    // The zones come last, so this value covers all entities and is the one that both the head and
    // the end are built from.
    handle = judgeZone.writeZonesDxf(entities.stream(), handle, radius, slope.direction);

    EncodedText head(MakeDxf::encode);
    dxf.writeHead(head.stream(), handle);
    EncodedText end(MakeDxf::encode);
    dxf.writeEnd(end.stream(), handle);
    // The parts were built out of order but are written as head, entities, end. The first failed
    // write stops the rest.
    return writeAll(device, head.bytes()) && writeAll(device, entities.bytes())
        && writeAll(device, end.bytes());
}

// The sink lives only for this section; its last handle is handed back so that the zones can
// continue the numbering.
int DataCenter::writeDxfGreatCircles(EncodedText &out, int handle, int radius,
                                     double textHeight) const
{
    DxfSink sink(out, handle);
    drawGreatCircles(sink, *this, radius, textHeight);
    return sink.lastHandle();
}

int DataCenter::writeDxfPoles(EncodedText &out, int handle, int radius, double textHeight) const
{
    DxfSink sink(out, handle);
    drawPoles(sink, *this, radius, textHeight);
    return sink.lastHandle();
}

void DataCenter::writeXmlGreatCircles(QXmlStreamWriter &writer, EncodedText &list, int radius,
                                      double textHeight) const
{
    XmlSink sink(writer, list);
    drawGreatCircles(sink, *this, radius, textHeight);
}

void DataCenter::writeXmlPoles(QXmlStreamWriter &writer, EncodedText &list, int radius,
                               double textHeight) const
{
    XmlSink sink(writer, list);
    drawPoles(sink, *this, radius, textHeight);
}

bool DataCenter::copyToDwg(const QString &path, QString *failure)
{
    // The library reads the list from the clipboard while it runs.
    if (qGuiApp) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        // Plain text in UTF-8, which the library takes as it is.
        auto *text = new QMimeData;
        // The bytes are set directly, so the encoded list is not turned back into a UTF-16 string
        // first. The clipboard takes ownership of the mime data.
        text->setData(QStringLiteral("text/plain"), entityList());
        clipboard->setMimeData(text);
    }
    const MakeDwg dwg;
    // The list is already on the clipboard at this point and stays there if the call ends here.
    if (!dwg.checkRuntime())
        return false;
    return dwg.callDwgLibrary(path, failure);
}
