/*
 * Writes the symbol tables of a drawing as object records: the control objects, their entries, and
 * the block records of model and paper space with their BLOCK and ENDBLK. writeTableObjects()
 * drives it all, taking handles that are either fixed constants or were assigned in the context
 * beforehand. A record has two streams, data and handles, filled independently; within each stream
 * the order of the writes is the format, as fields carry no tags. Records may be appended in any
 * order, because objectsSection() sorts them by handle later.
 */
#include "objectwriters.h"

#include "sections.h"

#include <algorithm>

namespace dwg {

namespace {

    // 31 in the bits from 5 up gives 31 * 32 = 992, and the plot flag in bit 4 adds 16: 1008, or
    // 0x3F0. The four lowest bits stay clear.
    constexpr int LayerPlotDefaultWeight = 0x3F0; // plotted, lineweight index 31 (default)

    ObjectRecord layerRecord(const WriteContext &context, const Layer &layer, uint32_t handle)
    {
        ObjectRecord record(TypeLayer, handle);
        record.writeCommonObject(Handle::LayerControl, {});
        record.writeTableRecordStart(context.encode(layer.name));
        record.data.writeBS(LayerPlotDefaultWeight);
        // The mask keeps the index within its byte, so a larger number can't disturb the colour
        // method that ColorIndexed sets above it.
        record.data.writeCMC(ColorIndexed | uint32_t(layer.color & 0xFF));
        record.handles.writeH(HardPointer, Handle::NormalPlotStyle);
        // A lookup result of 0 means there is no handle to refer to, and the layer then falls back
        // to Continuous.
        const uint32_t lineType = context.lineType(layer.lineType);
        record.handles.writeH(HardPointer, lineType ? lineType : Handle::LineTypeContinuous);
        return record;
    }

    // CAD programs find a TrueType font by the typeface in the style's ACAD data.
    QVector<ExtendedData> typefaceData(const WriteContext &context, const TextStyle &style)
    {
        // Without a typeface the list is empty and the style record carries no extended data.
        if (style.typeface.isEmpty())
            return {};
        ExtendedData acad;
        acad.application = Handle::AcadAppId;
        // The string is stored as encoded bytes, so the index of their code page goes with it. The
        // flags must follow the name, as the values are told apart by order.
        acad.addString(context.encode(style.typeface),
                       storedCodePageIndex(context.drawing.header.codePage));
        acad.addLong(style.typefaceFlags);
        return { acad };
    }

    // Serves both text styles and shape files, which share one table. The extended data is passed
    // to the constructor, ahead of the common object data.
    ObjectRecord styleRecord(const WriteContext &context, const TextStyle &style, uint32_t handle)
    {
        ObjectRecord record(TypeStyle, handle, typefaceData(context, style));
        record.writeCommonObject(Handle::StyleControl, {});
        // Shape files are unnamed entries of the style table, as AutoCAD writes them.
        record.writeTableRecordStart(style.shapeFile ? QByteArray() : context.encode(style.name));
        record.data.writeB(style.shapeFile);
        record.data.writeB(false); // vertical
        record.data.writeBD(style.fixedHeight);
        record.data.writeBD(style.widthFactor);
        record.data.writeBD(style.obliqueAngle);
        record.data.writeRC(0); // generation flags
        record.data.writeBD(style.lastHeight);
        record.data.writeTV(context.encode(style.fontFile));
        record.data.writeTV(context.encode(style.bigFontFile));
        return record;
    }

    // Also used for ByBlock and ByLayer, which have no elements: their count is 0 and no style
    // handles follow.
    ObjectRecord lineTypeRecord(const WriteContext &context, const LineType &lineType,
                                uint32_t handle)
    {
        ObjectRecord record(TypeLineType, handle);
        record.writeCommonObject(Handle::LineTypeControl, {});
        record.writeTableRecordStart(context.encode(lineType.name));
        record.data.writeTV(context.encode(lineType.description));
        record.data.writeBD(lineType.patternLength());
        record.data.writeRC('A');
        // The count is a single byte, so a line type can have at most 255 elements.
        record.data.writeRC(uint8_t(lineType.elements.size()));
        for (const LineTypeElement &element : lineType.elements) {
            record.data.writeBD(element.length);
            record.data.writeBS(element.shapeNumber);
            record.data.writeRD(element.offsetX);
            record.data.writeRD(element.offsetY);
            record.data.writeBD(element.scale);
            record.data.writeBD(element.rotation);
            record.data.writeBS(element.shapeFlags);
            // An element without a shape still writes a null handle. The handles lie in a stream
            // of their own and match the elements by position alone, so leaving one out would
            // shift those after it.
            const uint32_t style
                = element.shapeStyle.isEmpty() ? 0 : context.styleOrShapeFile(element.shapeStyle);
            record.handles.writeH(HardPointer, style);
        }
        // AC1018 always carries the 256-byte area for text elements.
        for (int i = 0; i < 256; ++i)
            record.data.writeRC(0);
        return record;
    }

    // Writes the part that simple table records have in common; the caller then appends the fields
    // of its type. `name` must already be encoded, which the plain ASCII literals passed here
    // satisfy.
    ObjectRecord namedRecord(int type, uint32_t handle, uint32_t owner, const QByteArray &name)
    {
        ObjectRecord record(type, handle);
        record.writeCommonObject(owner, {});
        record.writeTableRecordStart(name);
        return record;
    }

    // The model view opens on the entities with a margin, or on the A3 limits
    // of an empty drawing.
    ObjectRecord viewportRecord(const Drawing &drawing)
    {
        constexpr double Aspect = 420.0 / 297.0;
        double height = 297.0;
        double centerX = 210.0, centerY = 148.5;
        const Extents extents = drawingExtents(drawing);
        // Extents start with min at 1e20 and max at -1e20, so with nothing to measure this test
        // fails and the A3 values above stay.
        if (extents.min.x <= extents.max.x) {
            const double w = extents.max.x - extents.min.x;
            const double h = extents.max.y - extents.min.y;
            // Takes the height that fits both directions, plus 10 percent. Entities 100 wide and
            // 20 high need 100 / 1.414 = 70.7, so the height is 77.8 and the width 110. The 1.0
            // keeps a single point from giving a view of height zero; it gets 1.1.
            height = std::max({ h, w / Aspect, 1.0 }) * 1.1;
            centerX = (extents.min.x + extents.max.x) / 2;
            centerY = (extents.min.y + extents.max.y) / 2;
        }
        ObjectRecord record
            = namedRecord(TypeViewport, Handle::ActiveViewport, Handle::ViewportControl, "*Active");
        BitWriter &d = record.data;
        d.writeBD(height);
        d.writeBD(height * Aspect); // view width
        d.write2RD(centerX, centerY);
        d.write3BD({ 0, 0, 0 }); // target
        d.write3BD({ 0, 0, 1 }); // direction
        d.writeBD(0.0); // twist
        d.writeBD(50.0); // lens length
        d.writeBD(0.0); // front clip
        d.writeBD(0.0); // back clip
        d.writeBits(1, 4); // view mode: UCS per viewport
        d.writeRC(0); // render mode
        d.write2RD(0.0, 0.0);
        d.write2RD(1.0, 1.0);
        d.writeB(false); // UCSFOLLOW
        d.writeBS(1000); // circle zoom
        d.writeB(true); // fast zoom
        d.writeBB(3); // UCS icon on, at origin
        d.writeB(false); // grid
        d.write2RD(10.0, 10.0);
        d.writeB(false); // snap
        d.writeB(false); // snap style
        d.writeBS(0);
        d.writeBD(0.0);
        d.write2RD(0.0, 0.0);
        d.write2RD(10.0, 10.0);
        d.writeB(false); // UCS at origin
        d.writeB(true); // UCS per viewport
        d.write3BD({ 0, 0, 0 });
        d.write3BD({ 1, 0, 0 });
        d.write3BD({ 0, 1, 0 });
        d.writeBD(0.0);
        d.writeBS(0);
        // Null references still have to be written, since the reader finds handles by position.
        record.handles.writeH(HardPointer, 0);
        record.handles.writeH(HardPointer, 0);
        return record;
    }

} // namespace

// Dimension variables of the ISO-25 style, shared by the header and DIMSTYLE.
void writeDimensionValues(BitWriter &d)
{
    // Writes values only, no handles: a caller such as the DIMSTYLE record below adds its own
    // references. The loops group neighbours of equal type, and the names behind them give the
    // order, which must not change.
    d.writeTV({}); // DIMPOST
    d.writeTV({}); // DIMAPOST
    for (double v : { 1.0, 2.5, 0.625, 3.75, 1.25, 0.0, 0.0, 0.0, 0.0 })
        d.writeBD(v); // DIMSCALE DIMASZ DIMEXO DIMDLI DIMEXE DIMRND DIMDLE DIMTP DIMTM
    for (int i = 0; i < 6; ++i)
        d.writeB(false); // DIMTOL DIMLIM DIMTIH DIMTOH DIMSE1 DIMSE2
    d.writeBS(1); // DIMTAD
    d.writeBS(8); // DIMZIN
    d.writeBS(0); // DIMAZIN
    // The fourth value, DIMALTF, is 1 / 25.4, the factor from millimetres to inches: 25.4 becomes
    // 1. Alternate units are nevertheless off, as DIMALT is written false just below.
    for (double v : { 2.5, 2.5, 0.0, 0.03937007874016, 1.0, 0.0, 1.0, 0.625, 0.0 })
        d.writeBD(v); // DIMTXT DIMCEN DIMTSZ DIMALTF DIMLFAC DIMTVP DIMTFAC DIMGAP DIMALTRND
    d.writeB(false); // DIMALT
    d.writeBS(3); // DIMALTD
    d.writeB(true); // DIMTOFL
    d.writeB(false); // DIMSAH
    d.writeB(false); // DIMTIX
    d.writeB(false); // DIMSOXD
    for (int i = 0; i < 3; ++i)
        d.writeCMC(ColorByBlock); // DIMCLRD DIMCLRE DIMCLRT
    // Eleven values; DIMDSEP is the ninth and holds a character code rather than a number or
    // switch.
    for (int v : { 0, 2, 2, 2, 3, 0, 0, 2, 44, 0, 0 })
        d.writeBS(v); // DIMADEC ... DIMJUST; DIMDSEP 44 = ','
    d.writeB(false); // DIMSD1
    d.writeB(false); // DIMSD2
    for (int v : { 0, 8, 0, 0 })
        d.writeBS(v); // DIMTOLJ DIMTZIN DIMALTZ DIMALTTZ
    d.writeB(false); // DIMUPT
    d.writeBS(3); // DIMATFIT
}

// Builds the head of a table. `entries` are counted and soft-owned; `hardOwned` are built-in
// members that follow them without being counted. The block table, for example, states 0 entries
// and still carries two handles, model and paper space.
ObjectRecord controlRecord(int type, uint32_t handle, const QVector<uint32_t> &entries,
                           const QVector<uint32_t> &hardOwned)
{
    ObjectRecord record(type, handle);
    record.writeCommonObject(0, {});
    record.data.writeBS(entries.size());
    for (uint32_t entry : entries)
        record.handles.writeH(SoftOwner, entry);
    for (uint32_t owned : hardOwned)
        record.handles.writeH(HardOwner, owned);
    return record;
}

// The handle lists in the context must run parallel to the lists in the drawing, because the loops
// below index both with the same number.
void writeTableObjects(const WriteContext &context, EncodedRecords &out)
{
    const Drawing &drawing = context.drawing;

    out.append(controlRecord(TypeBlockControl, Handle::BlockControl, {},
                             { Handle::ModelSpace, Handle::PaperSpace }));
    out.append(controlRecord(TypeLayerControl, Handle::LayerControl, context.layerHandles));
    // Shape files are entries of the style table too, so one list holds both, text styles first,
    // and the count is their sum.
    out.append(controlRecord(TypeStyleControl, Handle::StyleControl,
                             context.textStyleHandles + context.shapeFileHandles));
    out.append(controlRecord(TypeLineTypeControl, Handle::LineTypeControl, context.lineTypeHandles,
                             { Handle::LineTypeByBlock, Handle::LineTypeByLayer }));
    out.append(controlRecord(TypeViewControl, Handle::ViewControl, {}));
    out.append(controlRecord(TypeUcsControl, Handle::UcsControl, {}));
    out.append(
        controlRecord(TypeViewportControl, Handle::ViewportControl, { Handle::ActiveViewport }));
    out.append(controlRecord(TypeAppIdControl, Handle::AppIdControl, { Handle::AcadAppId }));
    // Kept in a variable because it needs one more count and handle, which have to be in place
    // before append() takes the record.
    ObjectRecord dimStyles
        = controlRecord(TypeDimStyleControl, Handle::DimStyleControl, { Handle::StandardDimStyle });
    // AutoCAD repeats every dimension style as a hard pointer.
    dimStyles.data.writeRC(1);
    // The count of 1 written just above belongs to this handle; the two must change together.
    dimStyles.handles.writeH(HardPointer, Handle::StandardDimStyle);
    out.append(dimStyles);

    for (int i = 0; i < drawing.layers.size(); ++i)
        out.append(layerRecord(context, drawing.layers[i], context.layerHandles[i]));
    for (int i = 0; i < drawing.textStyles.size(); ++i)
        out.append(styleRecord(context, drawing.textStyles[i], context.textStyleHandles[i]));
    for (int i = 0; i < drawing.shapeFiles.size(); ++i)
        out.append(styleRecord(context, drawing.shapeFiles[i], context.shapeFileHandles[i]));

    // The application that the extended data from typefaceData() refers to by its handle.
    ObjectRecord acad = namedRecord(TypeAppId, Handle::AcadAppId, Handle::AppIdControl, "ACAD");
    acad.data.writeRC(0);
    out.append(acad);

    // These two are not in the drawing's own list, so they are written here under fixed handles,
    // matching the hard-owned pair in the line type control.
    out.append(lineTypeRecord(context, LineType { QStringLiteral("ByBlock"), {}, {} },
                              Handle::LineTypeByBlock));
    out.append(lineTypeRecord(context, LineType { QStringLiteral("ByLayer"), {}, {} },
                              Handle::LineTypeByLayer));
    for (int i = 0; i < drawing.lineTypes.size(); ++i)
        out.append(lineTypeRecord(context, drawing.lineTypes[i], context.lineTypeHandles[i]));

    // Block records of the two spaces with their BLOCK and ENDBLK.
    struct Space
    {
        // What differs between the two spaces; the loop below writes the same records for both.
        const char *name;
        uint32_t record, block, endBlock, layout;
        unsigned ownerMode;
    };
    const Space spaces[] = {
        { "*Model_Space", Handle::ModelSpace, Handle::ModelSpaceBlock, Handle::ModelSpaceEndBlock,
          Handle::ModelLayout, OwnedByModelSpace },
        { "*Paper_Space", Handle::PaperSpace, Handle::PaperSpaceBlock, Handle::PaperSpaceEndBlock,
          Handle::PaperLayout, OwnedByPaperSpace },
    };
    for (const Space &space : spaces) {
        // Only model space owns entities in this writer; paper space holds just its BLOCK and
        // ENDBLK.
        const bool model = space.record == Handle::ModelSpace;
        ObjectRecord header
            = namedRecord(TypeBlockHeader, space.record, Handle::BlockControl, space.name);
        for (int i = 0; i < 5; ++i)
            header.data.writeB(false); // anonymous, attributes, xref, overlaid, loaded
        // Must equal the number of entity handles written below. With three entities, model space
        // has the count 3 and six handles after the common ones: block, three entities, end block,
        // layout. Paper space has the count 0 and three handles.
        header.data.writeBL(model ? uint32_t(context.entityHandles.size()) : 0);
        header.data.write3BD({ 0, 0, 0 });
        header.data.writeTV({}); // xref path
        header.data.writeRC(0); // no inserts
        header.data.writeTV({}); // description
        header.data.writeBL(0); // no preview
        header.handles.writeH(HardOwner, space.block);
        if (model) {
            for (uint32_t entity : context.entityHandles)
                header.handles.writeH(HardOwner, entity);
        }
        header.handles.writeH(HardOwner, space.endBlock);
        header.handles.writeH(HardPointer, space.layout);
        out.append(header);

        // One set of common data serves both BLOCK and ENDBLK, so they agree on their space and on
        // layer 0.
        ObjectRecord::EntityCommon common;
        common.ownerMode = space.ownerMode;
        common.layer = Handle::LayerZero;
        ObjectRecord block(TypeBlock, space.block);
        block.writeCommonEntity(common);
        block.data.writeTV(space.name);
        out.append(block);
        out.append(endBlockRecord(space.endBlock, common));
    }

    ObjectRecord dimStyle
        = namedRecord(TypeDimStyle, Handle::StandardDimStyle, Handle::DimStyleControl, "Standard");
    // The shared values come first; the line weights, the flag and the references below exist only
    // in this record.
    writeDimensionValues(dimStyle.data);
    dimStyle.data.writeBS(-2); // DIMLWD by block
    dimStyle.data.writeBS(-2); // DIMLWE by block
    dimStyle.data.writeB(false);
    dimStyle.handles.writeH(HardPointer, Handle::StandardStyle); // DIMTXSTY
    // No custom arrow or leader blocks: the four places are filled with null handles, behind the
    // text style.
    for (int i = 0; i < 4; ++i)
        dimStyle.handles.writeH(HardPointer, 0); // DIMLDRBLK DIMBLK DIMBLK1 DIMBLK2
    out.append(dimStyle);

    out.append(viewportRecord(drawing));
}

} // namespace dwg
