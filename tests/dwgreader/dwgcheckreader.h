// A small AC1018 (AutoCAD 2004) DWG reader used by the tests to check written drawings.
// It decodes and verifies rather than models: every checksum and CRC is recomputed and
// compared, every object is decoded field by field and its data must end exactly at the
// recorded bit size. Nothing here is shipped.
//
//   const dwgcheck::Document doc = dwgcheck::readDocumentFile(path);
//   doc.ok, doc.error, doc.warnings            container and sections
//   doc.header["INSUNITS"], doc.fileHeader.codePage
//   doc.tableRecord("LAYER", "KSCPTY")->colorField("color")
//   doc.objectsOfType("ARC"), doc.modelSpaceEntities(), o->point("center"), o->layer
//   doc.badCrcObjects(), doc.undecodedObjects(), dwgcheck::checkReferences(doc)
#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace dwgcheck {

struct Point
{
    double x = 0;
    double y = 0;
    double z = 0;
};

// CMC (tables, header) or ENC (entities) colour.
struct Color
{
    int index = 0; // ACI: 0 ByBlock, 1..255, 256 ByLayer
    quint32 rgb = 0; // CMC: method byte in the top 8 bits (0xC0 ByLayer, 0xC3 ACI, ...)
    int flags = 0; // ENC: the top 7 bits of the stored BS; CMC: the RC name flags
    quint32 transparency = 0;
    QString name;
    QString book;
};

struct HandleRef
{
    int code = 0;
    quint64 value = 0; // as stored
    quint64 absolute = 0; // resolved against the referring object's handle
};

struct PageMapEntry
{
    qint32 number = 0;
    quint32 size = 0;
    quint64 address = 0;
};

struct SectionPage
{
    quint32 number = 0;
    quint32 storedSize = 0; // size field of the section map
    quint64 offset = 0; // plaintext offset inside the section
    quint64 address = 0; // file offset of the page
    quint32 headerChecksum = 0;
    quint32 dataChecksum = 0;
    quint32 pageDiskSize = 0; // header field 0x0C
    quint32 compressedSize = 0; // header field 0x08
    int decompressedSize = 0; // what the stream produced
};

struct Section
{
    QString name;
    quint32 id = 0;
    quint64 size = 0;
    quint32 pageSize = 0;
    quint32 compressed = 0; // 1 stored, 2 compressed
    quint32 encrypted = 0;
    QVector<SectionPage> pages;
    QByteArray data; // the whole plaintext, `size` bytes
};

struct DwgClass
{
    int number = 0;
    int proxyFlags = 0;
    QString appName;
    QString cppName;
    QString dxfName;
    bool zombie = false;
    int itemClassId = 0;
    quint32 instances = 0;
    int dwgVersion = 0;
    int maintenance = 0;
};

struct LtypeElement
{
    double length = 0;
    int shapeNumber = 0;
    quint64 style = 0; // hard pointer to the shape-file style, 0 when none
    double xOffset = 0;
    double yOffset = 0;
    double scale = 0;
    double rotation = 0;
    int flags = 0; // 1 absolute rotation, 2 text, 4 shape
};

// One item of extended entity data under its DXF group code (1000 + the stored code).
//   1000 QString (codePage: the code-page index stored with it), 1002 "{" or "}",
//   1003 layer and 1005 entity handle as qulonglong, 1004 QByteArray, 1010-1013 Point,
//   1040-1042 double, 1070 int (signed 16 bits), 1071 int (signed 32 bits)
struct EedItem
{
    int code = 0;
    QVariant value;
    int codePage = -1;
};

// The extended data one application attached to an object.
struct Eed
{
    quint64 application = 0; // APPID record
    int applicationCode = 0; // reference code of that handle
    int size = 0; // bytes announced for the items
    QVector<EedItem> items;
    bool complete = false; // the items filled exactly `size` bytes
};

struct FileHeader
{
    QByteArray version; // "AC1018"
    int maintenance = 0; // 0x0B
    quint32 previewAddress = 0; // 0x0D
    int appVersion = 0; // 0x11
    int appMaintenance = 0; // 0x12
    int codePage = 0; // 0x13, index (30 ANSI_1252, 39 ANSI_936)
    quint32 securityFlags = 0;
    quint32 summaryInfoAddress = 0; // 0x20
    quint32 vbaAddress = 0;
    quint32 appInfoAddress = 0; // 0x2C
    QByteArray plain; // the decrypted 0x6C block
    quint32 crcStored = 0;
    quint32 crcComputed = 0;
    quint32 lastPageId = 0;
    quint64 lastSectionEnd = 0;
    quint64 secondHeaderAddress = 0;
    quint32 pageCount = 0;
    quint32 pageMapId = 0;
    quint64 pageMapAddress = 0; // file offset (field + 0x100)
    quint32 sectionInfoId = 0;
    quint32 pageArraySize = 0;
    bool secondCopyMatches = false;
    bool fillerMatches = false; // 0xEC..0xFF are stream bytes 236..255
};

// Keys of DwgObject::fields by type; "| a b" lists handle fields (read from the handle stream,
// their reference codes in handleCodes). Points are Point, colours Color.
//   table records: name flag64 xrefIndex xrefDependent | xref
//   *_CONTROL: count | entries; BLOCK_CONTROL also | modelSpace paperSpace; LTYPE_CONTROL also
//     | byBlock byLayer; DIMSTYLE_CONTROL also dimstyleCount | dimstyles
//   BLOCK_HEADER: anonymous hasAttributes isXref isOverlaid xrefLoaded ownedCount basePoint
//     xrefPath insertCount description previewSize | block entities endblk inserts layout
//   LAYER: flags color | plotstyle linetype
//   STYLE: shapeFile vertical fixedHeight widthFactor oblique generation lastHeight fontFile
//     bigFontFile
//   LTYPE: description patternLength alignment elementCount stringsArea | styles (one per
//     element, also in ltypeElements)
//   VPORT: viewHeight viewWidth viewCenter target direction twist lensLength frontClip backClip
//     viewMode renderMode lowerLeft upperRight ucsFollow circleZoom fastZoom ucsIcon gridOn
//     gridSpacing snapOn snapStyle snapIsopair snapAngle snapBase snapSpacing ucsAtOrigin
//     ucsPerViewport ucsOrigin ucsXAxis ucsYAxis elevation orthoView | namedUcs baseUcs
//   VIEW: height width center target direction twist lensLength frontClip backClip viewMode
//     renderMode paperSpace [ucsOrigin ucsXAxis ucsYAxis ucsElevation orthoView | baseUcs namedUcs]
//   UCS: origin xAxis yAxis elevation orthoView orthoPointCount | baseUcs namedUcs
//   APPID: unknown;  DIMSTYLE: every DIM* variable by its DXF name, unknown
//     | DIMTXSTY DIMLDRBLK DIMBLK DIMBLK1 DIMBLK2
//   DICTIONARY, ACDBDICTIONARYWDFLT: count cloning hardOwner | items (+ default); names and
//     handles also in itemNames / itemHandles
//   DICTIONARYVAR: schema value;  PLACEHOLDER, ENDBLK, SEQEND: none;  BLOCK: name
//   MLINESTYLE: name description flags fillColor startAngle endAngle lineCount lineOffsets
//   LAYOUT: pageSetupName printerConfig plotFlags marginLeft marginBottom marginRight marginTop
//     paperWidth paperHeight paperSize plotOrigin paperUnits plotRotation plotType windowMin
//     windowMax realWorldUnits drawingUnits plotStyleSheet scaleType scaleFactor
//     paperImageOrigin shadePlotMode shadePlotResolution shadePlotDpi layoutName tabOrder
//     layoutFlags ucsOrigin limMin limMax insertionBase ucsXAxis ucsYAxis elevation orthoView
//     extMin extMax viewportCount | plotView blockRecord lastActiveViewport baseUcs namedUcs
//     viewports
//   TEXT: dataFlags elevation insertion alignment extrusion thickness oblique rotation height
//     widthFactor text generation horizontalAlignment verticalAlignment | style
//     (fields the data flags leave out carry their defaults)
//   MTEXT: insertion extrusion xAxisDirection rectWidth height attachment drawingDirection
//     extentsHeight extentsWidth text lineSpacingStyle lineSpacingFactor unknownBit
//     backgroundFlags [backgroundScale backgroundColor backgroundTransparency] | style
//   LINE: start end thickness extrusion;  POINT: point thickness extrusion xAxisAngle
//   ARC: center radius thickness extrusion startAngle endAngle (radians)
//   CIRCLE: center radius thickness extrusion
//   LWPOLYLINE: flags constantWidth elevation thickness extrusion pointCount bulges widths;
//     the points in vertices
//   POLYLINE_2D: flags curveType startWidth endWidth thickness elevation extrusion ownedCount
//     | vertices seqend
//   POLYLINE_3D: curveType flags ownedCount | vertices seqend
//   VERTEX_2D: flags point startWidth endWidth bulge tangentDirection;  VERTEX_3D: flags point
struct DwgObject
{
    quint64 handle = 0;
    quint32 offset = 0; // of the MS size inside AcDb:AcDbObjects
    int type = 0;
    QString typeName; // "ARC", "LAYER", a class DXF name, or "UNKNOWN"
    quint32 dataSize = 0; // MS value: bytes between MS and CRC
    quint32 bitSize = 0; // start of the handle stream
    quint32 handleStreamEnd = 0; // bit position where the handle stream was fully read
    quint16 crcStored = 0;
    quint16 crcComputed = 0;
    bool crcOk = false;
    bool known = false; // type-specific fields were decoded
    bool decoded = false; // known, data ended exactly at bitSize, handles inside the record
    QString problem; // why it was not decoded, empty when it was
    int eedCount = 0;
    QVector<Eed> eed;
    int unterminatedStrings = 0; // non-empty TV strings without their terminating zero

    bool entity = false;
    quint64 owner = 0; // objects always; entities only with entmode 0
    QVector<quint64> reactors;
    quint64 xdictionary = 0;

    // common entity data
    int entmode = 0;
    Color color;
    double linetypeScale = 1;
    int linetypeFlags = 0; // 0 ByLayer, 1 ByBlock, 2 Continuous, 3 handle
    quint64 layer = 0;
    quint64 linetype = 0;
    int plotstyleFlags = 0;
    quint64 plotstyle = 0;
    int invisible = 0;
    int lineweight = 0;

    // table records
    QString name;

    // type-specific values, keyed by DXF-like names: "center", "radius", "text", ...
    // Reals are double, counts and flags int, strings QString, points Point, colours Color,
    // handles qulonglong (absolute), handle lists QVariantList of qulonglong.
    QVariantMap fields;
    QMap<QString, int> handleCodes; // reference code of each handle field (first of a list)
    QVector<LtypeElement> ltypeElements;
    QVector<Point> vertices; // LWPOLYLINE
    QStringList itemNames; // DICTIONARY
    QVector<quint64> itemHandles;

    bool has(const QString &key) const { return fields.contains(key); }
    double real(const QString &key) const { return fields.value(key).toDouble(); }
    int integer(const QString &key) const { return fields.value(key).toInt(); }
    QString text(const QString &key) const { return fields.value(key).toString(); }
    Point point(const QString &key) const { return fields.value(key).value<Point>(); }
    Color colorField(const QString &key) const { return fields.value(key).value<Color>(); }
    quint64 ref(const QString &key) const { return fields.value(key).toULongLong(); }
    QVector<quint64> refs(const QString &key) const;
};

struct Document
{
    bool ok = false; // the container and every section decoded; objects may still have problems
    QString error; // first fatal error
    QStringList warnings; // inconsistencies that did not stop decoding

    FileHeader fileHeader;
    QVector<PageMapEntry> pageMap;
    QVector<Section> sections;

    // Header variables by DXF name without '$' (TDCREATE etc. as Julian days); the handles by
    // BLOCK_CONTROL_OBJECT ... DIMSTYLE_CONTROL_OBJECT, DICTIONARY_NAMED_OBJECTS,
    // DICTIONARY_ACAD_GROUP, DICTIONARY_ACAD_MLINESTYLE, DICTIONARY_LAYOUTS,
    // DICTIONARY_PLOTSETTINGS, DICTIONARY_PLOTSTYLES, DICTIONARY_MATERIALS, DICTIONARY_COLORS,
    // BLOCK_RECORD_PAPER_SPACE, BLOCK_RECORD_MODEL_SPACE, LTYPE_BYLAYER, LTYPE_BYBLOCK,
    // LTYPE_CONTINUOUS; values without a name as UNKNOWN_*.
    QVariantMap header;
    QMap<QString, int> headerHandleCodes;
    quint16 headerCrcStored = 0;
    quint16 headerCrcComputed = 0;
    int headerUnterminatedStrings = 0;
    int headerTrailingBits = -1; // bits between the last variable and the end of the data
    quint32 headerTrailingValue = 0; // those bits, first bit highest

    QVector<DwgClass> classes;
    int maxClassNumber = 0;
    quint16 classesCrcStored = 0;
    quint16 classesCrcComputed = 0;

    QVector<QPair<quint64, quint32>> objectMap; // (handle, offset) in stored order
    int objectMapPages = 0; // non-empty pages
    bool objectMapCrcsOk = false;

    // The small raw sections by name, each a map of field name -> value:
    // AcDb:SummaryInfo title subject author keywords comments lastSavedBy revisionNumber
    //   hyperlinkBase editingTime created updated customPropertyCount;
    // AcDb:Preview startSentinel endSentinel imageCount imageCodes sizeMatches;
    // AcDb:AppInfo kind name strings (version, comment, ...); AcDb:FileDepList features files;
    // AcDb:RevHistory values; AcDb:ObjFreeSpace handleCount updated objectsOffset values;
    // AcDb:Template description MEASUREMENT; AcDb:AuxHeader magic (3 bytes) dwgVersion maintenance
    // saves
    //   savesPart1 savesPart2 versions created updated handseed savesDifference savesAgain.
    // Dates are Julian days with the time as fraction.
    QHash<QString, QVariantMap> smallSections;

    QVector<DwgObject> objects; // in object-map order
    QHash<quint64, int> objectIndex;

    const Section *section(const QString &name) const;
    const DwgObject *object(quint64 handle) const;
    QVector<const DwgObject *> objectsOfType(const QString &typeName) const;
    // Table record of a control object by name ("KSCPTY" in LAYER_CONTROL, ...).
    const DwgObject *tableRecord(const QString &recordType, const QString &name) const;
    // Entities *Model_Space lists, in drawing order (null for handles without an object).
    QVector<const DwgObject *> modelSpaceEntities() const;
    int undecodedObjects() const;
    int badCrcObjects() const;
};

Document readDocument(const QByteArray &file);
Document readDocumentFile(const QString &path);

// Cross references a reader relies on: every handle points to an object of the right type,
// owners and owned lists agree both ways, header handles hit their tables, HANDSEED lies above
// every handle, extended data belongs to APPID records. Returns one line per violation; empty
// when the drawing is consistent.
QStringList checkReferences(const Document &doc);

// Building blocks, exposed for their own tests.
QByteArray decompressR2004(const QByteArray &stored, int expectedSize, QString *error);
quint32 pageChecksum(quint32 seed, const char *data, int size);
quint16 crc16(quint16 seed, const char *data, int size);
quint32 crc32(const char *data, int size);
QByteArray headerXorStream(int size); // the LCG byte stream of the file header

} // namespace dwgcheck

Q_DECLARE_METATYPE(dwgcheck::Point)
Q_DECLARE_METATYPE(dwgcheck::Color)
