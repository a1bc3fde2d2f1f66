/*
 * Builds the non-graphical objects of a drawing: the named-object dictionary, the dictionaries
 * below it, two variables, the multiline style, a plot-style placeholder and the two layouts.
 * writeDictionaryObjects has the helpers above it make each record and appends the records to the
 * caller's list. A record has two streams, one for values and one for handles, and both are filled
 * strictly in the order the format expects. References use named handle constants, so a record can
 * point to one that is appended later. Apart from the root, an object has to be named in its owner
 * dictionary and carry that owner's handle itself.
 */
#include "objectwriters.h"

#include <cmath>
#include <utility>

namespace dwg {

namespace {

    using Items = QVector<std::pair<QByteArray, uint32_t>>;

    // Items must come sorted by name in plain byte order, as AutoCAD keeps them.
    ObjectRecord dictionaryRecord(int type, uint32_t handle, uint32_t owner, const Items &items)
    {
        ObjectRecord record(type, handle);
        // Owner 0 marks the root dictionary, which passes an empty list here instead of a list
        // holding handle 0.
        record.writeCommonObject(owner, owner ? QVector<uint32_t> { owner } : QVector<uint32_t> {});
        // The count tells a reader how many names and handles follow; an empty dictionary writes 0
        // and no entries.
        record.data.writeBL(uint32_t(items.size()));
        record.data.writeBS(1); // cloning: keep existing
        record.data.writeRC(0); // not a hard owner
        // The name goes into the data stream and its handle into the handle stream. Only their
        // position pairs them, so each turn has to write exactly one of both.
        for (const auto &item : items) {
            record.data.writeTV(item.first);
            record.handles.writeH(SoftOwner, item.second);
        }
        return record;
    }

    // The value is stored as text even where it is a number. The variable's name is not in this
    // record; it is the key in the variable dictionary.
    ObjectRecord variableRecord(uint32_t handle, const QByteArray &value)
    {
        ObjectRecord record(TypeDictionaryVariable, handle);
        record.writeCommonObject(Handle::VariableDictionary, { Handle::VariableDictionary });
        record.data.writeRC(0);
        record.data.writeTV(value);
        return record;
    }

    ObjectRecord mlineStyleRecord()
    {
        ObjectRecord record(TypeMlineStyle, Handle::StandardMlineStyle);
        record.writeCommonObject(Handle::MlineStyleDictionary, { Handle::MlineStyleDictionary });
        BitWriter &d = record.data;
        d.writeTV("STANDARD");
        d.writeTV({});
        d.writeBS(0);
        d.writeCMC(ColorByLayer); // fill
        // Start and end angle in radians; pi/2 is 90 degrees, which cuts the ends square.
        d.writeBD(M_PI / 2);
        d.writeBD(M_PI / 2);
        // Number of elements, which has to match the offsets in the loop below. The two lines lie
        // 0.5 - (-0.5) = 1 unit apart before scaling.
        d.writeRC(2);
        for (double offset : { 0.5, -0.5 }) {
            d.writeBD(offset);
            d.writeCMC(ColorByLayer);
            d.writeBS(32767); // line type by layer
        }
        return record;
    }

    // Plot settings as AutoCAD keeps them for a new drawing: the model plots
    // on no device at a scale to fit, the paper layout plots itself 1:1.
    struct LayoutSpec
    {
        uint32_t handle;
        QByteArray name;
        int tabOrder;
        uint32_t blockRecord;
        // 0 writes a null reference, as the paper layout does.
        uint32_t activeViewport;
        QByteArray printer;
        QByteArray paper;
        int plotFlags;
        double margins[4]; // left, bottom, right, top
        double paperWidth;
        double paperHeight;
        int plotType; // 0 display, 5 layout
        int scaleType; // 0 fit, 16 1:1
    };

    // Writes the plot settings first and the layout's own fields after them. No field carries a
    // tag, so a value left out or moved would shift everything a reader takes after it. Whatever
    // is not in LayoutSpec is the same for both layouts, including the UCS and insertion base from
    // the header.
    ObjectRecord layoutRecord(const WriteContext &context, const LayoutSpec &layout)
    {
        const HeaderSettings &header = context.drawing.header;
        ObjectRecord record(TypeLayout, layout.handle);
        record.writeCommonObject(Handle::LayoutDictionary, { Handle::LayoutDictionary });
        BitWriter &d = record.data;
        d.writeTV({}); // page setup name
        d.writeTV(layout.printer);
        d.writeBS(layout.plotFlags);
        // Runs over the whole array, so four values are written whatever the layout.
        for (double margin : layout.margins)
            d.writeBD(margin);
        d.writeBD(layout.paperWidth);
        d.writeBD(layout.paperHeight);
        d.writeTV(layout.paper);
        d.write2BD(0.0, 0.0); // plot origin
        d.writeBS(1); // paper units: millimetres
        d.writeBS(0); // no rotation
        d.writeBS(layout.plotType);
        // The two corners of the plot window. They stay zero because neither plot type used here,
        // display or layout, plots a window.
        d.write2BD(0.0, 0.0);
        d.write2BD(0.0, 0.0);
        // Null references are written too: a reader finds handles by position, and this one comes
        // before those of the layout itself.
        record.handles.writeH(HardPointer, 0); // plot view
        d.writeBD(1.0); // real-world units
        d.writeBD(1.0); // drawing units
        d.writeTV({}); // plot style sheet
        d.writeBS(layout.scaleType);
        d.writeBD(1.0);
        d.write2BD(0.0, 0.0);
        d.writeBS(0); // shade plot mode
        d.writeBS(2); // shade plot resolution
        d.writeBS(300); // shade plot dpi
        // The layout itself.
        d.writeTV(layout.name);
        d.writeBS(layout.tabOrder);
        d.writeBS(1); // flags: PSLTSCALE
        d.write3BD(header.ucsOrigin);
        // Limits from (0, 0) to (420, 297), the same values headerSection writes for model space
        // and paper space.
        d.write2RD(0.0, 0.0);
        d.write2RD(420.0, 297.0);
        d.write3BD(header.insertionBase);
        d.write3BD(header.ucsXAxis);
        d.write3BD(header.ucsYAxis);
        d.writeBD(0.0); // elevation
        d.writeBS(0); // orthographic view
        d.write3BD({ 0, 0, 0 });
        d.write3BD({ 0, 0, 0 });
        // With a count of 0 no viewport handles follow; a higher count would need as many more
        // handles in the handle stream.
        d.writeBL(0); // viewports
        // The order of these four handles is fixed as well, so the two null UCS references have to
        // stay.
        record.handles.writeH(SoftPointer, layout.blockRecord);
        record.handles.writeH(SoftPointer, layout.activeViewport);
        record.handles.writeH(HardPointer, 0); // base UCS
        record.handles.writeH(HardPointer, 0); // named UCS
        return record;
    }

} // namespace

void writeDictionaryObjects(const WriteContext &context, EncodedRecords &out)
{
    // dictionaryRecord does not sort, so a new entry has to be put at its place in byte order:
    // "ACAD_PLOTSTYLENAME" comes before "AcDbVariableDictionary" because 'C' (0x43) is less than
    // 'c' (0x63).
    out.append(dictionaryRecord(TypeDictionary, Handle::NamedObjects, 0,
                                { { "ACAD_COLOR", Handle::ColorDictionary },
                                  { "ACAD_GROUP", Handle::GroupDictionary },
                                  { "ACAD_LAYOUT", Handle::LayoutDictionary },
                                  { "ACAD_MLINESTYLE", Handle::MlineStyleDictionary },
                                  { "ACAD_PLOTSETTINGS", Handle::PlotSettingsDictionary },
                                  { "ACAD_PLOTSTYLENAME", Handle::PlotStyleDictionary },
                                  { "AcDbVariableDictionary", Handle::VariableDictionary } }));
    out.append(dictionaryRecord(TypeDictionary, Handle::GroupDictionary, Handle::NamedObjects, {}));

    ObjectRecord plotStyles
        = dictionaryRecord(TypeDictionaryWithDefault, Handle::PlotStyleDictionary,
                           Handle::NamedObjects, { { "Normal", Handle::NormalPlotStyle } });
    // This type is an ordinary dictionary with one more handle after those of its items, the
    // default entry. It has to be added before the record is appended.
    plotStyles.handles.writeH(HardPointer, Handle::NormalPlotStyle);
    out.append(plotStyles);

    // The placeholder has no data of its own beyond the common part; it exists so that the
    // "Normal" entry and the default have an object to point to.
    ObjectRecord normal(TypePlaceholder, Handle::NormalPlotStyle);
    normal.writeCommonObject(Handle::PlotStyleDictionary, { Handle::PlotStyleDictionary });
    out.append(normal);

    out.append(dictionaryRecord(TypeDictionary, Handle::MlineStyleDictionary, Handle::NamedObjects,
                                { { "Standard", Handle::StandardMlineStyle } }));
    out.append(mlineStyleRecord());
    out.append(
        dictionaryRecord(TypeDictionary, Handle::PlotSettingsDictionary, Handle::NamedObjects, {}));
    // Sorted by name, "Layout1" comes before "Model"; the order of the tabs comes from tabOrder in
    // the layout records, where the model has 0.
    out.append(
        dictionaryRecord(TypeDictionary, Handle::LayoutDictionary, Handle::NamedObjects,
                         { { "Layout1", Handle::PaperLayout }, { "Model", Handle::ModelLayout } }));
    out.append(dictionaryRecord(
        TypeDictionary, Handle::VariableDictionary, Handle::NamedObjects,
        { { "DIMASSOC", Handle::DimAssocVariable }, { "HIDETEXT", Handle::HideTextVariable } }));
    // headerSection writes DIMASSOC 2 and HIDETEXT 1 as well, so a change to either value has to
    // be made in both places.
    out.append(variableRecord(Handle::DimAssocVariable, "2"));
    out.append(variableRecord(Handle::HideTextVariable, "1"));
    // Empty, as in every drawing AutoCAD writes; the header points to it.
    out.append(dictionaryRecord(TypeDictionary, Handle::ColorDictionary, Handle::NamedObjects, {}));

    // The values fill LayoutSpec by position, so a reordered member would silently change their
    // meaning. On the 210 x 297 page the margins leave 210 - 15 = 195 by 297 - 40 = 257
    // millimetres.
    out.append(layoutRecord(context,
                            { Handle::ModelLayout,
                              "Model",
                              0,
                              Handle::ModelSpace,
                              Handle::ActiveViewport,
                              "none_device",
                              "ISO_A4_(210.00_x_297.00_MM)",
                              0x2EB0,
                              { 7.5, 20.0, 7.5, 20.0 },
                              210.0,
                              297.0,
                              0,
                              0 }));
    // Names no paper and no active viewport, hence the empty string, the zero sizes and the null
    // handle.
    out.append(layoutRecord(context,
                            { Handle::PaperLayout,
                              "Layout1",
                              1,
                              Handle::PaperSpace,
                              0,
                              "None",
                              {},
                              0x2B0,
                              { 0, 0, 0, 0 },
                              0.0,
                              0.0,
                              5,
                              16 }));
}

} // namespace dwg
