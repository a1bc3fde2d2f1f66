/*
 * Takes one input through the program without a window and reports the first step that goes wrong.
 * documentPath loads the bytes into a DataCenter, recalculates, draws the net twice, saves and
 * reloads, writes the report, and hands the entity list to the DWG library and the DXF to
 * checkDxf. Each step works on what the earlier ones left in that one DataCenter, so the order
 * matters. documentReader stops after the read.
 */
#include "fuzz/fuzztargets.h"

#include "core/datacenter.h"
#include "core/drawingstyle.h"
#include "dwgrelay/relay/classcad.h"
#include "fuzz/paintprobe.h"
#include "view/netdrawing.h"

#include <QBuffer>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QXmlStreamReader>

#include <cmath>

namespace {

// Small, so that drawing costs little next to the rest of the path.
constexpr int pictureSide = 48;

// The geometry is computed only after a successful read, so a refused input leaves it uncomputed
// and the caller must drop the data. Text mode drops carriage returns, so CR LF and LF files read
// alike.
bool readInto(DataCenter &data, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    if (!data.readDocument(&buffer))
        return false;
    data.computeSlopeGeometry();
    data.computePlaneGeometry();
    return true;
}

// Both saves go through this one function and the same open mode, so their bytes can be compared
// directly.
QByteArray written(DataCenter &data)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly | QIODevice::Text);
    data.writeDocument(&buffer);
    return buffer.data();
}

void drawNet(DataCenter &data, QPaintDevice *device, double radius)
{
    QPainter painter(device);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Moves the origin to the net's centre, slightly left of the middle: on a side of 48 that is x
    // = 22.56, y = 24.
    painter.translate(0.47 * device->width(), 0.5 * device->height());
    NetDrawing(NetScene(data), DrawingStyle()).drawNet(&painter, radius);
}

// Counts the direct children of the root element. Skipping each child's content keeps nested
// elements out: a root holding b and d, with c inside b, gives 2. A list without a root gives 0.
int listEntities(const QByteArray &list)
{
    QXmlStreamReader xml(list);
    int count = 0;
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            ++count;
            xml.skipCurrentElement();
        }
    }
    return count;
}

} // namespace

namespace FuzzTargets {

QString documentPath(const QByteArray &input)
{
    DataCenter data;
    // Refusing an input is a valid outcome and counts as a pass.
    if (!readInto(data, input))
        return {};
    data.analysisOff = false;
    data.recalculate();
    data.buildResultTexts();

    // Highlight flags are one-shot: the probe sees the same net as the image.
    const QList<StructuralPlane> planes = data.planes;
    const QList<StructuralPlane> wedges = data.wedges;
    const StructuralPlane slope = data.slope;
    // A label's later glyph runs start past its anchor; text positions beyond
    // twice the limit are those the framework itself cuts off.
    PaintProbe probe(2 * NetDrawing::coordinateLimit, pictureSide);
    // The radius is 0.4 * 48 = 19.2, which fits the 22.56 left of the origin.
    drawNet(data, &probe, 0.4 * pictureSide);
    if (!probe.outOfRange().isEmpty())
        return QStringLiteral("net drawing: ") + probe.outOfRange();
    // Puts back the members copied before the probe's drawing, since drawNet takes the data by
    // non-const reference and may change them.
    data.planes = planes;
    data.wedges = wedges;
    data.slope = slope;
    QImage picture(pictureSide, pictureSide, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    drawNet(data, &picture, 0.4 * pictureSide);

    const QByteArray first = written(data);
    DataCenter again;
    // The comparison is between two saves, not with the input, so an input laid out differently
    // from the writer's form can still pass.
    if (!readInto(again, first))
        return QStringLiteral("the saved document does not read back");
    if (written(again) != first)
        return QStringLiteral("the saved document reads back different");

    QBuffer report;
    report.open(QIODevice::WriteOnly);
    if (!data.writeReport(&report, picture))
        return QStringLiteral("no report");

    const QByteArray list = data.entityList();
    dwg::Drawing drawing;
    const ACadLib::ClassCad cad;
    // The drawing is prepared before parsing and then dropped; what counts is whether ParseXml
    // accepts the list.
    cad.InitCaddoc(drawing);
    if (!cad.ParseXml(list, drawing))
        return QStringLiteral("the DWG library refuses the entity list");
    // The expected count comes from the list just accepted, which ties the DXF to the same number
    // of entities.
    return checkDxf(data.dxfDrawing(), listEntities(list));
}

// The reader's result is ignored: accepting and refusing both pass, so this target finds crashes,
// hangs and sanitizer reports.
QString documentReader(const QByteArray &input)
{
    DataCenter data;
    QBuffer buffer;
    buffer.setData(input);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    data.readDocument(&buffer);
    return {};
}

// Walks the text in pairs of lines and returns from inside the loop at a valid EOF. The smallest
// passing text is the pair 0 and EOF, each ended by CR LF, with 0 expected entities.
QString checkDxf(const QByteArray &dxf, int expectedEntities)
{
    if (!dxf.endsWith("\r\n"))
        return QStringLiteral("DXF: no line end at the end");
    // Cutting the last CR LF avoids an empty item after the split. Every line but the last then
    // still carries its CR.
    const QList<QByteArray> lines = dxf.left(dxf.size() - 2).split('\n');
    if (lines.size() % 2 != 0)
        return QStringLiteral("DXF: odd number of lines");
    bool inEntities = false;
    int entities = 0;
    for (int i = 0; i < lines.size(); i += 2) {
        QByteArray code = lines.at(i);
        QByteArray value = lines.at(i + 1);
        // In the last pair the value has already lost its CR with the cut, so there only the code
        // line is tested for one.
        if (i + 2 < lines.size()) {
            if (!code.endsWith('\r') || !value.endsWith('\r'))
                return QStringLiteral("DXF: line %1 does not end in CR LF").arg(i + 1);
            code.chop(1);
            value.chop(1);
        } else if (!code.endsWith('\r')) {
            return QStringLiteral("DXF: line %1 does not end in CR LF").arg(i + 1);
        } else {
            code.chop(1);
        }
        for (const QByteArray *line : { &code, &value })
            for (char c : *line)
                if (uchar(c) < 0x20)
                    return QStringLiteral("DXF: control character in line %1").arg(i + 1);
        bool isNumber = false;
        const int group = code.trimmed().toInt(&isNumber);
        if (!isNumber)
            return QStringLiteral("DXF: line %1 is no group code").arg(i + 1);
        // CAD programs refuse "inf" and "nan" where a real number belongs.
        if ((group >= 10 && group <= 59) || (group >= 110 && group <= 149)
            || (group >= 210 && group <= 239)) {
            bool isReal = false;
            const double real = value.trimmed().toDouble(&isReal);
            if (!isReal || !std::isfinite(real))
                return QStringLiteral("DXF: line %1 is no finite number").arg(i + 2);
        }
        if (group != 0)
            continue;
        if (value == "EOF") {
            if (i + 2 != lines.size())
                return QStringLiteral("DXF: EOF before the end");
            if (entities != expectedEntities)
                return QStringLiteral("DXF: %1 entities, the list has %2")
                    .arg(entities)
                    .arg(expectedEntities);
            return {};
        }
        // Each group 0 value between the ENTITIES header and ENDSEC counts as one entity. The
        // section name is the value of the next pair, at i + 3; it is read from the list itself,
        // where the CR is still attached.
        if (value == "ENDSEC")
            inEntities = false;
        else if (inEntities)
            ++entities;
        else if (value == "SECTION" && i + 3 < lines.size() && lines.at(i + 3) == "ENTITIES\r")
            inEntities = true;
    }
    return QStringLiteral("DXF: no EOF");
}

} // namespace FuzzTargets
