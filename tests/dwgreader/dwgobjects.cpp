/*
 * Decodes one record of the objects section into a DwgObject and checks its framing on the way.
 * decodeObject() reads the size, CRC, type and bit size, then extended data and the common fields,
 * and passes the same BitReader to a Decoder for the type-specific part. A record has two streams:
 * data up to bitSize, then handles. While it reads data the decoder queues the handles the type
 * calls for, and readHandles() fetches them in that order once decodeObject() has moved the reader
 * and consumed the common handles. Any read of the wrong width or out of order shifts everything
 * after it, which the end-position checks are there to catch. The first problem found is kept in
 * DwgObject::problem.
 */
#include "dwgobjects.h"

#include "bitreader.h"

#include <cmath>
#include <cstring>

namespace dwgcheck {

namespace {

    // Fixed type numbers as stored at the start of a record, limited to those decodeData() has a
    // case for. Numbers from 500 up index the drawing's class list and are matched by class name
    // instead.
    enum Type {
        TEXT = 1,
        BLOCK = 4,
        ENDBLK = 5,
        SEQEND = 6,
        VERTEX_2D = 10,
        VERTEX_3D = 11,
        POLYLINE_2D = 15,
        POLYLINE_3D = 16,
        ARC = 17,
        CIRCLE = 18,
        LINE = 19,
        POINT = 27,
        DICTIONARY = 42,
        MTEXT = 44,
        BLOCK_CONTROL = 48,
        BLOCK_HEADER = 49,
        LAYER_CONTROL = 50,
        LAYER = 51,
        STYLE_CONTROL = 52,
        STYLE = 53,
        LTYPE_CONTROL = 56,
        LTYPE = 57,
        VIEW_CONTROL = 60,
        VIEW = 61,
        UCS_CONTROL = 62,
        UCS = 63,
        VPORT_CONTROL = 64,
        VPORT = 65,
        APPID_CONTROL = 66,
        APPID = 67,
        DIMSTYLE_CONTROL = 68,
        DIMSTYLE = 69,
        MLINESTYLE = 73,
        LWPOLYLINE = 77,
        PLACEHOLDER = 80,
        LAYOUT = 82,
    };

    // A handle the type-specific data announced; read from the handle stream in this order.
    struct WantedHandle
    {
        QString key;
        // A count of 0 reads nothing but still stores an empty list under the key.
        int count; // -1: a single handle, else a list of that many
    };

    // Works in two phases on a reader and an object it does not own. decodeData() consumes the
    // data stream and fills the wanted queue; readHandles() empties nothing but walks that queue
    // over the handle stream. Between the two the caller has to reposition the reader and read the
    // common handles.
    class Decoder
    {
    public:
        // Takes the record length from o.dataSize, so that field has to be set before a Decoder is
        // built.
        Decoder(BitReader &r, DwgObject &o) : r(r), o(o), recordBits(qint64(o.dataSize) * 8) { }

        bool decodeData(); // false when the type is not known
        void readHandles();

    private:
        // data-stream helpers that store under a key
        void B(const char *key) { o.fields.insert(QLatin1String(key), r.bit()); }
        void BB(const char *key) { o.fields.insert(QLatin1String(key), r.bb()); }
        // Returns the value as well as storing it, for callers that need it as a count or as flag
        // bits.
        int BS(const char *key)
        {
            const int v = r.bs();
            o.fields.insert(QLatin1String(key), v);
            return v;
        }
        // BS values that are signed in practice (lineweights, -2 ByBlock)
        void BSs(const char *key) { o.fields.insert(QLatin1String(key), int(qint16(r.bs()))); }
        quint32 BL(const char *key)
        {
            const quint32 v = r.bl();
            o.fields.insert(QLatin1String(key), v);
            return v;
        }
        int RC(const char *key)
        {
            const int v = r.rc();
            o.fields.insert(QLatin1String(key), v);
            return v;
        }
        double BD(const char *key)
        {
            const double v = r.bd();
            o.fields.insert(QLatin1String(key), v);
            return v;
        }
        void RD(const char *key) { o.fields.insert(QLatin1String(key), r.rd()); }
        void BT(const char *key) { o.fields.insert(QLatin1String(key), r.bt()); }
        void BE(const char *key)
        {
            o.fields.insert(QLatin1String(key), QVariant::fromValue(r.be()));
        }
        void P3(const char *key)
        {
            o.fields.insert(QLatin1String(key), QVariant::fromValue(r.p3bd()));
        }
        void P2(const char *key)
        {
            o.fields.insert(QLatin1String(key), QVariant::fromValue(r.p2rd()));
        }
        void TV(const char *key) { o.fields.insert(QLatin1String(key), r.tv()); }
        void CMC(const char *key)
        {
            o.fields.insert(QLatin1String(key), QVariant::fromValue(r.cmc()));
        }
        // Reads nothing yet. The order of these calls within a type is the order of its handles in
        // the handle stream, while their position among the data reads makes no difference.
        void want(const char *key, int count = -1) { wanted.append({ QLatin1String(key), count }); }
        // Bounds a list by the whole record at 8 bits a handle. In a 20-byte record (160 bits) a
        // count of 20 passes, while 21 would need 168 bits and is refused.
        void wantChecked(const char *key, quint32 count)
        {
            // A count larger than the bits left cannot be real; keeps damaged input cheap.
            if (qint64(count) * 8 > recordBits) {
                // Raising overrun by hand makes decodeObject() give up right after decodeData(),
                // so the shortened list is never read as if it were real.
                r.overrun = true;
                count = 0;
            }
            want(key, int(count));
        }

        void tableCommon();
        void control();
        void blockHeader();
        void ltype();
        void vport();
        void dimstyle();
        void dictionary();
        void mlinestyle();
        void layout();
        void text();
        void mtext();
        void line();
        void lwpolyline();

        BitReader &r;
        DwgObject &o;
        QVector<WantedHandle> wanted;
        // Covers data and handle streams together, because the handles being bounded lie beyond
        // the data stream's limit.
        qint64 recordBits;
    };

    // Has to run before a record's own fields: these come first in the data, and the xref handle
    // has to be first in the queue.
    void Decoder::tableCommon()
    {
        o.name = r.tv();
        o.fields.insert(QStringLiteral("name"), o.name);
        B("flag64");
        BS("xrefIndex");
        B("xrefDependent");
        want("xref");
    }

    // The entry handles come first, followed by the extras of three of the tables. An extra that
    // is missing or in the wrong order would not disturb the data stream, but would shift or leave
    // over handles.
    void Decoder::control()
    {
        const quint32 count = r.bs();
        o.fields.insert(QStringLiteral("count"), count);
        wantChecked("entries", count);
        if (o.type == BLOCK_CONTROL) {
            want("modelSpace");
            want("paperSpace");
        } else if (o.type == LTYPE_CONTROL) {
            want("byBlock");
            want("byLayer");
        } else if (o.type == DIMSTYLE_CONTROL) {
            // The RC is read from the data stream here; the handles it counts follow the entries
            // later.
            wantChecked("dimstyles", quint32(RC("dimstyleCount")));
        }
    }

    void Decoder::blockHeader()
    {
        tableCommon();
        B("anonymous");
        B("hasAttributes");
        const int isXref = r.bit();
        const int overlaid = r.bit();
        o.fields.insert(QStringLiteral("isXref"), isXref);
        o.fields.insert(QStringLiteral("isOverlaid"), overlaid);
        B("xrefLoaded");
        quint32 owned = 0;
        // The owned count is stored just for blocks that are neither xref nor overlay. For the
        // others owned stays 0, no bits are consumed and "entities" becomes an empty list.
        if (!isXref && !overlaid)
            owned = BL("ownedCount");
        P3("basePoint");
        TV("xrefPath");
        int inserts = 0;
        // The insert count is not stored as a number but as a run of non-zero bytes closed by a
        // zero: 1, 1, 0 gives 2. The overrun test ends the loop when damaged data has no closing
        // zero.
        while (r.rc() != 0 && !r.overrun)
            ++inserts;
        o.fields.insert(QStringLiteral("insertCount"), inserts);
        TV("description");
        const quint32 preview = BL("previewSize");
        // The preview bytes are not kept, but they have to be passed over for the data to end at
        // the bit size.
        r.skipBytes(preview);
        want("block");
        wantChecked("entities", owned);
        want("endblk");
        wantChecked("inserts", quint32(inserts));
        want("layout");
    }

    void Decoder::ltype()
    {
        tableCommon();
        TV("description");
        BD("patternLength");
        RC("alignment");
        const int count = RC("elementCount");
        for (int i = 0; i < count && !r.overrun; ++i) {
            LtypeElement e;
            e.length = r.bd();
            // The cast restores the sign of a 16-bit value, so 0xFFFF becomes -1.
            e.shapeNumber = qint16(r.bs());
            e.xOffset = r.rd();
            e.yOffset = r.rd();
            e.scale = r.bd();
            e.rotation = r.bd();
            e.flags = r.bs();
            o.ltypeElements << e;
        }
        // The area has a fixed length of 256 bytes whatever the elements use. It is copied byte by
        // byte because the data stream need not stand on a byte boundary here.
        QByteArray strings;
        for (int i = 0; i < 256; ++i)
            strings.append(char(r.rc()));
        o.fields.insert(QStringLiteral("stringsArea"), strings);
        // One handle per element, in element order; readHandles() copies them into ltypeElements
        // by index.
        wantChecked("styles", quint32(count));
    }

    void Decoder::vport()
    {
        tableCommon();
        BD("viewHeight");
        BD("viewWidth");
        P2("viewCenter");
        P3("target");
        P3("direction");
        BD("twist");
        BD("lensLength");
        BD("frontClip");
        BD("backClip");
        // Four plain bits, not a BS; reading them as a BS would shift the rest of the record.
        o.fields.insert(QStringLiteral("viewMode"), int(r.bits(4)));
        RC("renderMode");
        P2("lowerLeft");
        P2("upperRight");
        B("ucsFollow");
        BS("circleZoom");
        B("fastZoom");
        BB("ucsIcon");
        B("gridOn");
        P2("gridSpacing");
        B("snapOn");
        B("snapStyle");
        BS("snapIsopair");
        BD("snapAngle");
        P2("snapBase");
        P2("snapSpacing");
        B("ucsAtOrigin");
        B("ucsPerViewport");
        P3("ucsOrigin");
        P3("ucsXAxis");
        P3("ucsYAxis");
        BD("elevation");
        BS("orthoView");
        // The named UCS comes before the base UCS here, whereas VIEW, UCS and LAYOUT queue them
        // the other way round.
        want("namedUcs");
        want("baseUcs");
    }

    void Decoder::dimstyle()
    {
        tableCommon();
        TV("DIMPOST");
        TV("DIMAPOST");
        // The lists follow the stored order, and each loop covers a run of neighbours that share
        // one encoding. A name moved between loops changes how many bits are read and spoils all
        // that follow.
        for (const char *k : { "DIMSCALE", "DIMASZ", "DIMEXO", "DIMDLI", "DIMEXE", "DIMRND",
                               "DIMDLE", "DIMTP", "DIMTM" })
            BD(k);
        for (const char *k : { "DIMTOL", "DIMLIM", "DIMTIH", "DIMTOH", "DIMSE1", "DIMSE2" })
            B(k);
        for (const char *k : { "DIMTAD", "DIMZIN", "DIMAZIN" })
            BS(k);
        for (const char *k : { "DIMTXT", "DIMCEN", "DIMTSZ", "DIMALTF", "DIMLFAC", "DIMTVP",
                               "DIMTFAC", "DIMGAP", "DIMALTRND" })
            BD(k);
        B("DIMALT");
        BS("DIMALTD");
        for (const char *k : { "DIMTOFL", "DIMSAH", "DIMTIX", "DIMSOXD" })
            B(k);
        for (const char *k : { "DIMCLRD", "DIMCLRE", "DIMCLRT" })
            CMC(k);
        for (const char *k : { "DIMADEC", "DIMDEC", "DIMTDEC", "DIMALTU", "DIMALTTD", "DIMAUNIT",
                               "DIMFRAC", "DIMLUNIT", "DIMDSEP", "DIMTMOVE", "DIMJUST" })
            BS(k);
        B("DIMSD1");
        B("DIMSD2");
        for (const char *k : { "DIMTOLJ", "DIMTZIN", "DIMALTZ", "DIMALTTZ" })
            BS(k);
        B("DIMUPT");
        BS("DIMATFIT");
        // Lineweights can be negative, so they go through the signed helper: 0xFFFE is stored as
        // -2.
        BSs("DIMLWD");
        BSs("DIMLWE");
        B("unknown");
        for (const char *k : { "DIMTXSTY", "DIMLDRBLK", "DIMBLK", "DIMBLK1", "DIMBLK2" })
            want(k);
    }

    // Names are in the data stream and their handles in the handle stream, so the two are matched
    // by position: itemNames[i] belongs to itemHandles[i]. Also used for ACDBDICTIONARYWDFLT,
    // which adds one handle after the items.
    void Decoder::dictionary()
    {
        const quint32 count = BL("count");
        BS("cloning");
        RC("hardOwner");
        // Checked before the loop so that a damaged count cannot start a huge one. Each entry is
        // charged 8 bits of what is left of the data stream: 100 entries need 800 remaining bits.
        if (qint64(count) * 8 > r.remaining()) {
            r.overrun = true;
            return;
        }
        for (quint32 i = 0; i < count && !r.overrun; ++i)
            o.itemNames << r.tv();
        wantChecked("items", count);
    }

    void Decoder::mlinestyle()
    {
        TV("name");
        TV("description");
        BS("flags");
        CMC("fillColor");
        BD("startAngle");
        BD("endAngle");
        const int lines = RC("lineCount");
        QVariantList offsets;
        // Just the offset of each line is kept. The colour and the BS after it are read and
        // dropped, because the next offset starts behind them.
        for (int i = 0; i < lines && !r.overrun; ++i) {
            offsets << r.bd();
            r.cmc();
            r.bs();
        }
        o.fields.insert(QStringLiteral("lineOffsets"), offsets);
    }

    void Decoder::layout()
    {
        TV("pageSetupName");
        TV("printerConfig");
        BS("plotFlags");
        BD("marginLeft");
        BD("marginBottom");
        BD("marginRight");
        BD("marginTop");
        BD("paperWidth");
        BD("paperHeight");
        TV("paperSize");
        // A braced initialiser evaluates its elements from left to right, so x is read before y.
        // Passing the two reads as ordinary function arguments would not guarantee that order.
        o.fields.insert(QStringLiteral("plotOrigin"),
                        QVariant::fromValue(Point { r.bd(), r.bd(), 0 }));
        BS("paperUnits");
        BS("plotRotation");
        BS("plotType");
        o.fields.insert(QStringLiteral("windowMin"),
                        QVariant::fromValue(Point { r.bd(), r.bd(), 0 }));
        o.fields.insert(QStringLiteral("windowMax"),
                        QVariant::fromValue(Point { r.bd(), r.bd(), 0 }));
        // Queued in the middle of the data reads; what counts is that it comes before the four
        // handles and the viewport list queued at the end.
        want("plotView");
        BD("realWorldUnits");
        BD("drawingUnits");
        TV("plotStyleSheet");
        BS("scaleType");
        BD("scaleFactor");
        o.fields.insert(QStringLiteral("paperImageOrigin"),
                        QVariant::fromValue(Point { r.bd(), r.bd(), 0 }));
        BS("shadePlotMode");
        BS("shadePlotResolution");
        BS("shadePlotDpi");
        TV("layoutName");
        o.name = o.text(QStringLiteral("layoutName"));
        BS("tabOrder");
        BS("layoutFlags");
        P3("ucsOrigin");
        P2("limMin");
        P2("limMax");
        P3("insertionBase");
        P3("ucsXAxis");
        P3("ucsYAxis");
        BD("elevation");
        BS("orthoView");
        P3("extMin");
        P3("extMax");
        // The count is the last value of the data stream, but the viewport handles come after the
        // four single handles.
        const quint32 viewports = BL("viewportCount");
        want("blockRecord");
        want("lastActiveViewport");
        want("baseUcs");
        want("namedUcs");
        wantChecked("viewports", viewports);
    }

    void Decoder::text()
    {
        // A set bit means the field is absent and takes its default. With 0x1E the elevation is
        // read, the alignment equals the insertion, oblique and rotation are 0, the width factor
        // is 1, and the generation and both alignment codes are read.
        const int flags = RC("dataFlags");
        o.fields.insert(QStringLiteral("elevation"), (flags & 0x01) ? 0.0 : r.rd());
        const Point insertion = r.p2rd();
        o.fields.insert(QStringLiteral("insertion"), QVariant::fromValue(insertion));
        Point alignment = insertion;
        if (!(flags & 0x02)) {
            // The insertion coordinate serves as the DD default, so an equal coordinate costs two
            // bits instead of a full double.
            alignment.x = r.dd(insertion.x);
            alignment.y = r.dd(insertion.y);
        }
        o.fields.insert(QStringLiteral("alignment"), QVariant::fromValue(alignment));
        // Extrusion comes before thickness in TEXT; the other entities decoded here that have both
        // store thickness first.
        BE("extrusion");
        BT("thickness");
        o.fields.insert(QStringLiteral("oblique"), (flags & 0x04) ? 0.0 : r.rd());
        o.fields.insert(QStringLiteral("rotation"), (flags & 0x08) ? 0.0 : r.rd());
        RD("height");
        o.fields.insert(QStringLiteral("widthFactor"), (flags & 0x10) ? 1.0 : r.rd());
        TV("text");
        o.fields.insert(QStringLiteral("generation"), (flags & 0x20) ? 0 : int(r.bs()));
        o.fields.insert(QStringLiteral("horizontalAlignment"), (flags & 0x40) ? 0 : int(r.bs()));
        o.fields.insert(QStringLiteral("verticalAlignment"), (flags & 0x80) ? 0 : int(r.bs()));
        want("style");
    }

    void Decoder::mtext()
    {
        P3("insertion");
        P3("extrusion");
        P3("xAxisDirection");
        BD("rectWidth");
        BD("height");
        BS("attachment");
        BS("drawingDirection");
        BD("extentsHeight");
        BD("extentsWidth");
        TV("text");
        want("style");
        BS("lineSpacingStyle");
        BD("lineSpacingFactor");
        B("unknownBit");
        const quint32 background = BL("backgroundFlags");
        // The three background fields exist only when bit 0 is set. Otherwise their keys are
        // missing, so callers should test with has() rather than take a 0 for a stored value.
        if (background & 1) {
            BL("backgroundScale");
            CMC("backgroundColor");
            BL("backgroundTransparency");
        }
    }

    // Coordinates are stored in pairs per axis, not point by point, and each end value is a DD
    // with the start value as default. For (5,2,0) to (5,9,0) the flag bit is 1, x is a raw 5 plus
    // a two-bit "same", y is a raw 2 plus a coded 9, and no z is stored.
    void Decoder::line()
    {
        const int zIsZero = r.bit();
        Point start;
        Point end;
        start.x = r.rd();
        end.x = r.dd(start.x);
        start.y = r.rd();
        end.y = r.dd(start.y);
        if (!zIsZero) {
            start.z = r.rd();
            end.z = r.dd(start.z);
        }
        o.fields.insert(QStringLiteral("start"), QVariant::fromValue(start));
        o.fields.insert(QStringLiteral("end"), QVariant::fromValue(end));
        BT("thickness");
        BE("extrusion");
    }

    void Decoder::lwpolyline()
    {
        // Absent fields take their defaults, so callers need not know the flag bits.
        const int flags = BS("flags");
        // The optional values are read in this fixed order, which is not the order of their flag
        // bits (4, 8, 2, 1).
        o.fields.insert(QStringLiteral("constantWidth"), (flags & 4) ? r.bd() : 0.0);
        o.fields.insert(QStringLiteral("elevation"), (flags & 8) ? r.bd() : 0.0);
        o.fields.insert(QStringLiteral("thickness"), (flags & 2) ? r.bd() : 0.0);
        o.fields.insert(QStringLiteral("extrusion"),
                        QVariant::fromValue((flags & 1) ? r.p3bd() : Point { 0, 0, 1 }));
        // All the counts come before any of the lists they describe, so they have to be read
        // together here.
        const quint32 points = BL("pointCount");
        const quint32 bulges = (flags & 16) ? r.bl() : 0;
        const quint32 widths = (flags & 32) ? r.bl() : 0;
        // every point needs at least 4 bits (two DD defaults)
        if (qint64(points) * 4 + qint64(bulges) * 2 + qint64(widths) * 4 > r.remaining()) {
            // The minimum is 4 bits a point, 2 a bulge and 4 a width pair, so 3 points with 3
            // bulges need at least 18 bits. Leaving here means no vertices are stored and the
            // "bulges" and "widths" keys are missing.
            r.overrun = true;
            return;
        }
        Point previous;
        for (quint32 i = 0; i < points && !r.overrun; ++i) {
            Point p;
            // The first point is two raw doubles; later ones use the point before as DD default.
            // Going from (0,0) to (10,0), the unchanged y takes two bits. That is why previous has
            // to be updated on every pass.
            if (i == 0) {
                p = r.p2rd();
            } else {
                p.x = r.dd(previous.x);
                p.y = r.dd(previous.y);
            }
            o.vertices << p;
            previous = p;
        }
        QVariantList bulgeList;
        for (quint32 i = 0; i < bulges && !r.overrun; ++i)
            bulgeList << r.bd();
        o.fields.insert(QStringLiteral("bulges"), bulgeList);
        // A flat list with two reals for each counted width, so a count of 3 gives 6 values.
        QVariantList widthList;
        for (quint32 i = 0; i < widths && !r.overrun; ++i)
            widthList << r.bd() << r.bd();
        o.fields.insert(QStringLiteral("widths"), widthList);
    }

    // True means the type is known, not that the data was good: a read past the end shows up in
    // r.overrun, which the caller checks on its own. Fixed type numbers are tried first, then
    // class names.
    bool Decoder::decodeData()
    {
        switch (o.type) {
        // All nine control objects share one layout; control() looks at o.type again for the
        // tables with extra handles.
        case BLOCK_CONTROL:
        case LAYER_CONTROL:
        case STYLE_CONTROL:
        case LTYPE_CONTROL:
        case VIEW_CONTROL:
        case UCS_CONTROL:
        case VPORT_CONTROL:
        case APPID_CONTROL:
        case DIMSTYLE_CONTROL:
            control();
            return true;
        case BLOCK_HEADER:
            blockHeader();
            return true;
        case LAYER:
            tableCommon();
            BS("flags");
            CMC("color");
            want("plotstyle");
            want("linetype");
            return true;
        case STYLE:
            tableCommon();
            B("shapeFile");
            B("vertical");
            BD("fixedHeight");
            BD("widthFactor");
            BD("oblique");
            RC("generation");
            BD("lastHeight");
            TV("fontFile");
            TV("bigFontFile");
            return true;
        case LTYPE:
            ltype();
            return true;
        case VIEW:
            tableCommon();
            BD("height");
            BD("width");
            P2("center");
            P3("target");
            P3("direction");
            BD("twist");
            BD("lensLength");
            BD("frontClip");
            BD("backClip");
            o.fields.insert(QStringLiteral("viewMode"), int(r.bits(4)));
            RC("renderMode");
            B("paperSpace");
            // This bit governs both streams: without a UCS neither the five data fields nor the
            // two handles are present.
            if (r.bit()) {
                P3("ucsOrigin");
                P3("ucsXAxis");
                P3("ucsYAxis");
                BD("ucsElevation");
                BS("orthoView");
                want("baseUcs");
                want("namedUcs");
            }
            return true;
        case UCS: {
            tableCommon();
            P3("origin");
            P3("xAxis");
            P3("yAxis");
            BD("elevation");
            BS("orthoView");
            want("baseUcs");
            want("namedUcs");
            const int count = BS("orthoPointCount");
            // The orthographic points are read to keep the position right, but not stored.
            for (int i = 0; i < count && !r.overrun; ++i) {
                r.bs();
                r.p3bd();
            }
            return true;
        }
        case VPORT:
            vport();
            return true;
        case APPID:
            tableCommon();
            RC("unknown");
            return true;
        case DIMSTYLE:
            dimstyle();
            return true;
        case DICTIONARY:
            dictionary();
            return true;
        // Nothing type-specific to read, yet returning true matters: it makes decodeObject()
        // verify that the data ends right after the common part.
        case PLACEHOLDER:
            return true;
        case MLINESTYLE:
            mlinestyle();
            return true;
        case LAYOUT:
            layout();
            return true;
        case BLOCK:
            TV("name");
            o.name = o.text(QStringLiteral("name"));
            return true;
        case ENDBLK:
        case SEQEND:
            return true;
        case TEXT:
            text();
            return true;
        case MTEXT:
            mtext();
            return true;
        case LINE:
            line();
            return true;
        case ARC:
            P3("center");
            BD("radius");
            BT("thickness");
            BE("extrusion");
            BD("startAngle");
            BD("endAngle");
            return true;
        case CIRCLE:
            P3("center");
            BD("radius");
            BT("thickness");
            BE("extrusion");
            return true;
        case POINT:
            P3("point");
            BT("thickness");
            BE("extrusion");
            BD("xAxisAngle");
            return true;
        case LWPOLYLINE:
            lwpolyline();
            return true;
        case POLYLINE_2D: {
            BS("flags");
            BS("curveType");
            BD("startWidth");
            BD("endWidth");
            BT("thickness");
            BD("elevation");
            BE("extrusion");
            // The vertex handles have to be queued before the seqend handle. The count is read
            // from the data stream as part of this call.
            wantChecked("vertices", BL("ownedCount"));
            want("seqend");
            return true;
        }
        case POLYLINE_3D:
            RC("curveType");
            RC("flags");
            wantChecked("vertices", BL("ownedCount"));
            want("seqend");
            return true;
        case VERTEX_2D: {
            RC("flags");
            P3("point");
            // A negative start width stands for equal start and end widths.
            const double start = r.bd();
            o.fields.insert(QStringLiteral("startWidth"), std::fabs(start));
            // A stored -0.5 gives 0.5 for both widths and no second value is read; a stored 0.5 is
            // followed by a separate end width.
            o.fields.insert(QStringLiteral("endWidth"), start < 0 ? std::fabs(start) : r.bd());
            BD("bulge");
            BD("tangentDirection");
            return true;
        }
        case VERTEX_3D:
            RC("flags");
            P3("point");
            return true;
        default:
            break;
        }
        if (o.typeName == QLatin1String("ACDBDICTIONARYWDFLT")) {
            dictionary();
            want("default");
            return true;
        }
        // LAYOUT belongs to type 82; a writer that uses its class number is still read.
        if (o.typeName == QLatin1String("LAYOUT")) {
            layout();
            return true;
        }
        if (o.typeName == QLatin1String("ACDBPLACEHOLDER"))
            return true;
        if (o.typeName == QLatin1String("DICTIONARYVAR")) {
            RC("schema");
            TV("value");
            return true;
        }
        // The data is left unread. decodeObject() can still fetch the common handles, because the
        // bit size tells where they start.
        return false;
    }

    // Expects the reader just behind the common handles, with its limit at the end of the record.
    // On an overrun a list is cut short, so it can hold fewer handles than were announced.
    void Decoder::readHandles()
    {
        for (const WantedHandle &w : qAsConst(wanted)) {
            if (w.count < 0) {
                // The object's own handle is the base for references stored relative to it, so
                // what goes into fields is absolute.
                const HandleRef ref = r.h(o.handle);
                o.fields.insert(w.key, qulonglong(ref.absolute));
                o.handleCodes.insert(w.key, ref.code);
                continue;
            }
            QVariantList list;
            for (int i = 0; i < w.count && !r.overrun; ++i) {
                const HandleRef ref = r.h(o.handle);
                list << qulonglong(ref.absolute);
                if (i == 0)
                    o.handleCodes.insert(w.key, ref.code);
            }
            o.fields.insert(w.key, list);
        }
        // Both sizes are tested because either list can have been cut short by an overrun.
        if (o.type == LTYPE) {
            const QVector<quint64> styles = o.refs(QStringLiteral("styles"));
            for (int i = 0; i < styles.size() && i < o.ltypeElements.size(); ++i)
                o.ltypeElements[i].style = styles[i];
        }
        if (o.type == DICTIONARY || o.typeName == QLatin1String("ACDBDICTIONARYWDFLT"))
            o.itemHandles = o.refs(QStringLiteral("items"));
    }

    // Decides whether decodeObject() reads the common entity block, so a wrong answer misplaces
    // everything after the extended data. For class types the class list is indexed by type - 500,
    // so 503 looks at classes[3]; a number beyond the list counts as a non-entity. Of the fixed
    // numbers, 42 (DICTIONARY) is the gap between the two ranges.
    bool isEntityType(int type, const Document &doc)
    {
        if (type >= 500) {
            const int index = type - 500;
            return index < doc.classes.size() && doc.classes[index].itemClassId == 0x1F2;
        }
        return (type >= 1 && type <= 41) || (type >= 43 && type <= 47) || type == 74 || type == 77
            || type == 78;
    }

    double rawDouble(ByteReader &b)
    {
        const quint64 bits = b.u64();
        double value;
        // Copies the bit pattern; a numeric conversion from the integer would give a different
        // value, and a pointer cast would break the aliasing rules.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // The items of one application's extended data: each a code byte (DXF group code - 1000)
    // and a raw value, little-endian except the code page of a string.
    Eed decodeEed(const QByteArray &bytes, QTextCodec *codec)
    {
        // Each early return leaves complete false but keeps the items decoded so far.
        Eed eed;
        eed.size = bytes.size();
        ByteReader b(bytes);
        while (b.pos < bytes.size()) {
            EedItem item;
            const int code = b.u8();
            item.code = 1000 + code;
            switch (code) {
            case 0: {
                // The length counts the text bytes alone, not the two code-page bytes in between:
                // a 3-character single-byte string takes 7 bytes with its code byte.
                const int length = b.u8();
                item.codePage = b.u16be();
                const QByteArray text = b.bytes(length);
                // Text is converted with the caller's codec, or as Latin-1 without one; the item's
                // own code-page index is recorded but does not choose the codec.
                item.value = codec ? codec->toUnicode(text) : QString::fromLatin1(text);
                break;
            }
            case 2: {
                const int brace = b.u8();
                if (brace > 1)
                    return eed;
                item.value = brace ? QStringLiteral("}") : QStringLiteral("{");
                break;
            }
            case 3:
            case 5:
                item.value = qulonglong(b.u64());
                break;
            case 4:
                item.value = b.bytes(b.u8());
                break;
            case 10:
            case 11:
            case 12:
            case 13: {
                Point p;
                p.x = rawDouble(b);
                p.y = rawDouble(b);
                p.z = rawDouble(b);
                item.value = QVariant::fromValue(p);
                break;
            }
            case 40:
            case 41:
            case 42:
                item.value = rawDouble(b);
                break;
            case 70:
                item.value = int(qint16(b.u16()));
                break;
            case 71:
                item.value = int(qint32(b.u32()));
                break;
            default:
                // The length of an item follows from its code, so an unknown code leaves no way to
                // find the next item.
                return eed;
            }
            // Tested before the append, so an item cut off by the end of the data is not kept.
            if (b.overrun)
                return eed;
            eed.items << item;
        }
        eed.complete = true;
        return eed;
    }

} // namespace

// Covers more types than decodeData() can decode, so that objects left undecoded still get a
// readable name in typeName and in problem messages. Numbers without an entry, such as 9 or 75,
// give "UNKNOWN".
QString fixedTypeName(int type)
{
    static const QHash<int, const char *> names = {
        { 1, "TEXT" },
        { 2, "ATTRIB" },
        { 3, "ATTDEF" },
        { 4, "BLOCK" },
        { 5, "ENDBLK" },
        { 6, "SEQEND" },
        { 7, "INSERT" },
        { 8, "MINSERT" },
        { 10, "VERTEX_2D" },
        { 11, "VERTEX_3D" },
        { 12, "VERTEX_MESH" },
        { 13, "VERTEX_PFACE" },
        { 14, "VERTEX_PFACE_FACE" },
        { 15, "POLYLINE_2D" },
        { 16, "POLYLINE_3D" },
        { 17, "ARC" },
        { 18, "CIRCLE" },
        { 19, "LINE" },
        { 20, "DIMENSION_ORDINATE" },
        { 21, "DIMENSION_LINEAR" },
        { 22, "DIMENSION_ALIGNED" },
        { 23, "DIMENSION_ANG3PT" },
        { 24, "DIMENSION_ANG2LN" },
        { 25, "DIMENSION_RADIUS" },
        { 26, "DIMENSION_DIAMETER" },
        { 27, "POINT" },
        { 28, "3DFACE" },
        { 29, "POLYLINE_PFACE" },
        { 30, "POLYLINE_MESH" },
        { 31, "SOLID" },
        { 32, "TRACE" },
        { 33, "SHAPE" },
        { 34, "VIEWPORT" },
        { 35, "ELLIPSE" },
        { 36, "SPLINE" },
        { 37, "REGION" },
        { 38, "3DSOLID" },
        { 39, "BODY" },
        { 40, "RAY" },
        { 41, "XLINE" },
        { 42, "DICTIONARY" },
        { 43, "OLEFRAME" },
        { 44, "MTEXT" },
        { 45, "LEADER" },
        { 46, "TOLERANCE" },
        { 47, "MLINE" },
        { 48, "BLOCK_CONTROL" },
        { 49, "BLOCK_HEADER" },
        { 50, "LAYER_CONTROL" },
        { 51, "LAYER" },
        { 52, "STYLE_CONTROL" },
        { 53, "STYLE" },
        { 56, "LTYPE_CONTROL" },
        { 57, "LTYPE" },
        { 60, "VIEW_CONTROL" },
        { 61, "VIEW" },
        { 62, "UCS_CONTROL" },
        { 63, "UCS" },
        { 64, "VPORT_CONTROL" },
        { 65, "VPORT" },
        { 66, "APPID_CONTROL" },
        { 67, "APPID" },
        { 68, "DIMSTYLE_CONTROL" },
        { 69, "DIMSTYLE" },
        { 70, "VX_CONTROL" },
        { 71, "VX_TABLE_RECORD" },
        { 72, "GROUP" },
        { 73, "MLINESTYLE" },
        { 74, "OLE2FRAME" },
        { 76, "LONG_TRANSACTION" },
        { 77, "LWPOLYLINE" },
        { 78, "HATCH" },
        { 79, "XRECORD" },
        { 80, "PLACEHOLDER" },
        { 81, "VBA_PROJECT" },
        { 82, "LAYOUT" },
    };
    const auto it = names.constFind(type);
    return it == names.constEnd() ? QStringLiteral("UNKNOWN") : QString::fromLatin1(*it);
}

// Returns an object in every case; how far decoding came is told by known, decoded and problem.
// The classes in doc have to be filled beforehand, because class types get both their name and
// their entity status from them.
DwgObject decodeObject(const QByteArray &objects, quint32 offset, quint64 handle,
                       const Document &doc, QTextCodec *codec)
{
    DwgObject o;
    o.handle = handle;
    o.offset = offset;
    ByteReader br(objects, offset);
    const quint32 size = br.modularShort();
    const qint64 dataStart = br.pos;
    // The 2 is the CRC behind the data. The sum is done in 64 bits so that a huge size cannot wrap
    // round and pass.
    if (br.overrun || dataStart + qint64(size) + 2 > objects.size() || size < 3) {
        o.problem = QStringLiteral("record at %1 runs past the objects section").arg(offset);
        return o;
    }
    o.dataSize = size;
    ByteReader crcReader(objects, dataStart + size);
    o.crcStored = crcReader.u16();
    // The checksum covers the size field as well as the data. With offset 100, a 2-byte size field
    // and size 40, the data starts at 102, 42 bytes are summed and the stored CRC is at 142.
    o.crcComputed = crc16(0xC0C1, objects.constData() + offset, int(dataStart + size - offset));
    // A mismatch is just recorded here: decoding goes on, and neither problem nor decoded reflects
    // it.
    o.crcOk = o.crcStored == o.crcComputed;

    // Bit positions count from the byte after the size field, the same origin bitSize uses, so the
    // two can be compared directly.
    BitReader r(objects.constData() + dataStart, size);
    r.codec = codec;
    o.type = r.bs();
    o.bitSize = r.rl();
    if (o.type >= 500) {
        const int index = o.type - 500;
        o.typeName
            = index < doc.classes.size() ? doc.classes[index].dxfName : QStringLiteral("UNKNOWN");
    } else {
        o.typeName = fixedTypeName(o.type);
    }
    if (o.bitSize > size * 8) {
        o.problem
            = QStringLiteral("bit size %1 beyond the %2-byte record").arg(o.bitSize).arg(size);
        return o;
    }
    // Everything before the handle stream belongs to the data stream.
    r.setLimit(o.bitSize);
    const HandleRef own = r.h(0);
    // Not fatal: the rest is still decoded, but the problem set here keeps decoded false and later
    // messages do not replace it.
    if (own.code != 0 || own.value != handle)
        o.problem = QStringLiteral("own handle %1 (code %2) differs from the object map's %3")
                        .arg(own.value, 0, 16)
                        .arg(own.code)
                        .arg(handle, 0, 16);
    // Each block is a byte count, the application's handle and that many bytes; a count of 0 ends
    // the list. That 0 is present even for objects without extended data.
    for (;;) {
        const int length = r.bs();
        if (length == 0 || r.overrun)
            break;
        const HandleRef application = r.h(handle);
        // Tested before the buffer is allocated. The overrun raised here is reported after
        // decodeData().
        if (qint64(length) * 8 > r.remaining()) {
            r.overrun = true;
            break;
        }
        QByteArray bytes(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            bytes[i] = char(r.rc());
        Eed eed = decodeEed(bytes, codec);
        eed.application = application.absolute;
        eed.applicationCode = application.code;
        // Items that fail to decode do not stop the object, since the byte count has already
        // carried the reader to the next block.
        if (!eed.complete && o.problem.isEmpty())
            o.problem = QStringLiteral("extended data of #%1 does not decode")
                            .arg(eed.application, 0, 16);
        o.eed << eed;
        ++o.eedCount;
    }

    o.entity = isEntityType(o.type, doc);
    quint32 reactors = 0;
    bool xdicMissing = true;
    if (o.entity) {
        // An optional graphic, with its size in bytes in front, comes before the other common
        // entity fields; it is passed over unread.
        if (r.bit()) {
            const quint32 graphicSize = r.rl();
            r.skipBytes(graphicSize);
        }
        o.entmode = r.bb();
        reactors = r.bl();
        // The bit is inverted: 1 means there is no extension dictionary, and then no handle is
        // stored for it.
        xdicMissing = r.bit();
        o.color = r.enc();
        o.linetypeScale = r.bd();
        o.linetypeFlags = r.bb();
        o.plotstyleFlags = r.bb();
        o.invisible = r.bs();
        o.lineweight = r.rc();
    } else {
        reactors = r.bl();
        xdicMissing = r.bit();
    }
    // A handle takes at least one byte, so more reactors than bytes in the record is impossible.
    // This keeps a damaged count from driving the loop below.
    if (qint64(reactors) * 8 > size * 8) {
        o.problem = QStringLiteral("%1 reactors cannot fit the record").arg(reactors);
        return o;
    }

    Decoder decoder(r, o);
    o.known = decoder.decodeData();
    // Also catches overruns from the extended data and the common fields. The handle stream is not
    // tried, so owner, layer and the other references stay 0.
    if (r.overrun) {
        if (o.problem.isEmpty())
            o.problem = QStringLiteral("data stream runs past the bit size");
        return o;
    }
    // A data stream that ends early or late points to a wrongly decoded field. The handles are
    // still read, because their start comes from bitSize and not from the current position.
    if (o.known && r.pos != o.bitSize && o.problem.isEmpty())
        o.problem = QStringLiteral("data ends at bit %1, bit size %2").arg(r.pos).arg(o.bitSize);

    // The limit has to be raised from bitSize to the end of the record before any handle is read.
    // Setting the position explicitly also passes over the data of types that were not decoded.
    r.setLimit(qint64(size) * 8);
    r.pos = o.bitSize;
    // From here on the order is fixed: owner, reactors, extension dictionary, then for entities
    // colour, layer, linetype and plot style, and last the type's own handles. Entities store an
    // owner only with entmode 0; in the other modes owner stays 0.
    if (!o.entity || o.entmode == 0)
        o.owner = r.h(handle).absolute;
    for (quint32 i = 0; i < reactors; ++i)
        o.reactors << r.h(handle).absolute;
    if (!xdicMissing)
        o.xdictionary = r.h(handle).absolute;
    if (o.entity) {
        // The colour handle is present only with this flag. It has to be consumed, or it would be
        // taken for the layer.
        if (o.color.flags & 0x40)
            o.fields.insert(QStringLiteral("colorHandle"), qulonglong(r.h(handle).absolute));
        o.layer = r.h(handle).absolute;
        // Value 3 announces an explicit handle. For the other values nothing is stored, linetype
        // stays 0 and linetypeFlags carries the meaning; the plot style works the same way.
        if (o.linetypeFlags == 3)
            o.linetype = r.h(handle).absolute;
        if (o.plotstyleFlags == 3)
            o.plotstyle = r.h(handle).absolute;
    }
    // The common handles are already filled in at this point, so owner and layer can be used even
    // for types that are not decoded. handleStreamEnd stays 0.
    if (!o.known) {
        if (o.problem.isEmpty())
            o.problem = QStringLiteral("type %1 (%2) not decoded, %3 bytes")
                            .arg(o.type)
                            .arg(o.typeName)
                            .arg(size);
        return o;
    }
    decoder.readHandles();
    o.handleStreamEnd = quint32(r.pos);
    o.unterminatedStrings = r.unterminatedStrings;
    // Up to 7 bits may be left over as padding to the byte boundary. In a 40-byte record (320
    // bits) ending at 313 is accepted, while ending at 312 leaves a whole byte and is reported.
    if (r.overrun && o.problem.isEmpty())
        o.problem = QStringLiteral("handle stream runs past the record");
    else if (qint64(size) * 8 - r.pos >= 8 && o.problem.isEmpty())
        o.problem = QStringLiteral("handle stream ends at bit %1 of %2").arg(r.pos).arg(size * 8);
    o.decoded = o.problem.isEmpty();
    return o;
}

} // namespace dwgcheck
