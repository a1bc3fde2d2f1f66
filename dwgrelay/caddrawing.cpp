/*
 * Gives a new Drawing the header settings, text styles, line types and layer that the net is drawn
 * with. Entries refer to one another by name, so a style and the line type element that uses it
 * must keep the same spelling. Apart from the ISO line type, entries are appended without looking
 * for an existing one, so a second call on the same drawing would add them twice.
 */
#include "caddrawing.h"

namespace dwg {

const char *const NetLayer = "KSCPTY";
const char *const NetTextStyle = "CPTYZT";
const char *const NetShapeFile = "CPTYPX";
const char *const SlopeLineType = "CPTYBP";
const char *const ZoneLineType = "ACAD_ISO02W100";

void initCadDrawing(Drawing &drawing)
{
    HeaderSettings &header = drawing.header;
    header.insertionUnits = 4;
    header.angleBase = 0.0;
    header.angleDirection = 0;
    header.worldView = true;
    header.showModelSpace = true;
    header.insertionBase = {};
    header.ucsOrigin = {};
    header.ucsXAxis = { 1, 0, 0 };
    header.ucsYAxis = { 0, 1, 0 };
    header.codePage = QStringLiteral("ANSI_936");

    // Typeface flags as AutoCAD stores them: Arial variable pitch, Swiss family,
    // Western character set; SimSun variable pitch, GB2312 character set (134).
    if (TextStyle *standard = drawing.textStyle(QStringLiteral("Standard"))) {
        standard->fontFile = QStringLiteral("Arial.ttf");
        standard->bigFontFile.clear();
        standard->typeface = QStringLiteral("Arial");
        standard->typefaceFlags = 34;
    }
    TextStyle text;
    text.name = QLatin1String(NetTextStyle);
    text.fixedHeight = 0.0;
    text.lastHeight = 0.0;
    text.widthFactor = 1.0;
    text.fontFile = QStringLiteral("SimSun.ttf");
    text.typeface = QStringLiteral("SimSun");
    // 34306 is 134 * 256 + 2: the character set sits in the second byte, the pitch in the low one.
    text.typefaceFlags = 34306;
    drawing.textStyles.append(text);

    TextStyle shapes;
    shapes.name = QLatin1String(NetShapeFile);
    shapes.fixedHeight = 0.0;
    shapes.widthFactor = 1.0;
    shapes.shapeFile = true;
    shapes.fontFile = QStringLiteral("ltypeshp.shx");
    drawing.shapeFiles.append(shapes);

    LineType slope;
    slope.name = QLatin1String(SlopeLineType);
    slope.description = QStringLiteral("cpty line __|__|__|__|__|__|__|__|__|__|__|__");
    LineTypeElement dash;
    dash.length = 1.0;
    LineTypeElement tick;
    // Zero length takes no room along the line, so the tick sits at the joint of the two dashes
    // and the pattern repeats after 1 + 0 + 1 = 2 units.
    tick.length = 0.0;
    tick.shapeFlags = 4;
    tick.shapeNumber = 130;
    // Must equal the name of the style put into shapeFiles above, which supplies the file holding
    // the shape.
    tick.shapeStyle = shapes.name;
    tick.scale = 0.5;
    tick.offsetX = 0.0;
    tick.offsetY = 0.5;
    tick.rotation = 0.0;
    slope.elements = { dash, tick, dash };
    drawing.lineTypes.append(slope);

    if (!drawing.lineType(QLatin1String(ZoneLineType))) {
        LineType zone;
        zone.name = QLatin1String(ZoneLineType);
        zone.description = QStringLiteral("ISO dash __ __ __ __ __ __ __ __ __ __ __ __ __");
        LineTypeElement longDash;
        longDash.length = 12.0;
        LineTypeElement gap;
        // A negative length is a blank stretch: 12 units drawn, 3 skipped, repeating every 15.
        gap.length = -3.0;
        zone.elements = { longDash, gap };
        drawing.lineTypes.append(zone);
    }

    drawing.layers.append(Layer { QLatin1String(NetLayer), 7, QStringLiteral("Continuous") });
}

} // namespace dwg
