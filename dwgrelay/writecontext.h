#ifndef DWG_WRITECONTEXT_H
#define DWG_WRITECONTEXT_H

#include "drawing.h"

#include <QHash>

class QTextCodec;

namespace dwg {

// Fixed handles of the standard objects of a new drawing; AutoCAD gives the
// same low handles to these in every drawing it writes.
namespace Handle {
    constexpr uint32_t BlockControl = 0x1;
    constexpr uint32_t LayerControl = 0x2;
    constexpr uint32_t StyleControl = 0x3;
    constexpr uint32_t LineTypeControl = 0x5;
    constexpr uint32_t ViewControl = 0x6;
    constexpr uint32_t UcsControl = 0x7;
    constexpr uint32_t ViewportControl = 0x8;
    constexpr uint32_t AppIdControl = 0x9;
    constexpr uint32_t DimStyleControl = 0xA;
    constexpr uint32_t NamedObjects = 0xC;
    constexpr uint32_t GroupDictionary = 0xD;
    constexpr uint32_t PlotStyleDictionary = 0xE;
    constexpr uint32_t NormalPlotStyle = 0xF;
    constexpr uint32_t LayerZero = 0x10;
    constexpr uint32_t StandardStyle = 0x11;
    constexpr uint32_t AcadAppId = 0x12;
    constexpr uint32_t LineTypeByBlock = 0x14;
    constexpr uint32_t LineTypeByLayer = 0x15;
    constexpr uint32_t LineTypeContinuous = 0x16;
    constexpr uint32_t MlineStyleDictionary = 0x17;
    constexpr uint32_t StandardMlineStyle = 0x18;
    constexpr uint32_t PlotSettingsDictionary = 0x19;
    constexpr uint32_t LayoutDictionary = 0x1A;
    constexpr uint32_t VariableDictionary = 0x1B;
    constexpr uint32_t DimAssocVariable = 0x1C;
    constexpr uint32_t HideTextVariable = 0x1D;
    constexpr uint32_t ColorDictionary = 0x1E;
    constexpr uint32_t ModelSpace = 0x1F;
    constexpr uint32_t ModelSpaceBlock = 0x20;
    constexpr uint32_t ModelSpaceEndBlock = 0x21;
    constexpr uint32_t ModelLayout = 0x22;
    constexpr uint32_t PaperSpace = 0x23;
    constexpr uint32_t PaperSpaceBlock = 0x24;
    constexpr uint32_t PaperSpaceEndBlock = 0x25;
    constexpr uint32_t PaperLayout = 0x26;
    constexpr uint32_t StandardDimStyle = 0x27;
    constexpr uint32_t ActiveViewport = 0x28;
    constexpr uint32_t FirstFree = 0x29;
} // namespace Handle

struct EntityHandles
{
    uint32_t entity = 0;
    QVector<uint32_t> vertices;
    uint32_t sequenceEnd = 0;
};

// Handles of every object of one drawing and the text encoding of its code
// page; built once before any object is written.
class WriteContext
{
public:
    explicit WriteContext(const Drawing &drawing);

    const Drawing &drawing;
    QVector<uint32_t> layerHandles; // parallel to drawing.layers
    QVector<uint32_t> textStyleHandles; // parallel to drawing.textStyles
    QVector<uint32_t> shapeFileHandles; // parallel to drawing.shapeFiles
    QVector<uint32_t> lineTypeHandles; // parallel to drawing.lineTypes
    // The handle of each entity, parallel to drawing.entities; a polyline's
    // vertices take the handles just below its own, its SEQEND the next.
    // Only this one number is kept for each of millions of entities.
    QVector<uint32_t> entityHandles;
    uint32_t handleSeed = 0;

    // Every handle of the entity at `index`.
    EntityHandles handlesOf(int index) const;

    // The text in the drawing's code page; a text longer than a TV string
    // holds keeps the whole characters that fit.
    QByteArray encode(const QString &text) const;
    // 0 when the name is unknown.
    uint32_t layer(const QString &name) const;
    uint32_t textStyle(const QString &name) const;
    uint32_t lineType(const QString &name) const;
    uint32_t styleOrShapeFile(const QString &name) const;

private:
    QHash<QString, uint32_t> m_layers, m_textStyles, m_shapeFiles, m_lineTypes;
    QTextCodec *m_codec = nullptr;
    // ASCII passes through unchanged (no codec, or one that keeps it as it is).
    bool m_asciiAsIs = true;
};

} // namespace dwg

#endif
