/*
 * Checks the handle references of a decoded drawing and returns one text line for each broken one,
 * so an empty list means nothing was found. Lookups go through one resolver, which reports a null,
 * unknown or wrongly typed target and then gives back no pointer, so later checks on that target
 * are skipped. The header variables are checked first, then the block records, then the remaining
 * rules for each decoded object. That order matters because the block pass collects the entities
 * that block records list, and the entity pass looks them up. Several links are checked from both
 * ends, for example a listed record must name the lister as its owner.
 */
#include "dwgcheckreader.h"

#include <QSet>

namespace dwgcheck {

namespace {

    // Serves three purposes: its keys plus "_OBJECT" are the header variable names, its values are
    // the type each table entry must have, and membership tells run() that an object is a control.
    // A pair added here therefore also makes header() demand a matching header variable.
    const QHash<QString, QString> &recordOfControl()
    {
        // Built once on the first call. Returning it by reference matters to header(), whose begin
        // and end iterators come from two separate calls and must belong to the same hash.
        static const QHash<QString, QString> map = {
            { QStringLiteral("BLOCK_CONTROL"), QStringLiteral("BLOCK_HEADER") },
            { QStringLiteral("LAYER_CONTROL"), QStringLiteral("LAYER") },
            { QStringLiteral("STYLE_CONTROL"), QStringLiteral("STYLE") },
            { QStringLiteral("LTYPE_CONTROL"), QStringLiteral("LTYPE") },
            { QStringLiteral("VIEW_CONTROL"), QStringLiteral("VIEW") },
            { QStringLiteral("UCS_CONTROL"), QStringLiteral("UCS") },
            { QStringLiteral("VPORT_CONTROL"), QStringLiteral("VPORT") },
            { QStringLiteral("APPID_CONTROL"), QStringLiteral("APPID") },
            { QStringLiteral("DIMSTYLE_CONTROL"), QStringLiteral("DIMSTYLE") },
        };
        return map;
    }

    // The types accepted wherever a dictionary may be either the plain kind or the kind with a
    // default entry. run() also uses the list to choose which objects go to dictionary().
    const QStringList kDictionaries
        = { QStringLiteral("DICTIONARY"), QStringLiteral("ACDBDICTIONARYWDFLT") };

    // State for a single pass over one document. It keeps only a reference to the document, and
    // expect() hands out pointers to the document's objects, so the document must outlive the
    // check and stay unchanged while it runs.
    class ReferenceCheck
    {
    public:
        explicit ReferenceCheck(const Document &doc) : doc(doc) { }

        QStringList run();

    private:
        static QString label(const DwgObject &o)
        {
            // The handle is printed in hexadecimal without padding: an ARC with handle 0x1BD
            // becomes "ARC #1bd".
            return QStringLiteral("%1 #%2").arg(o.typeName).arg(o.handle, 0, 16);
        }
        // The object a handle points to when it has one of `types` (any type when empty);
        // records a violation otherwise.
        const DwgObject *expect(const QString &from, quint64 handle, const QStringList &types,
                                bool nullAllowed = false)
        {
            // Handle 0 means "no reference". Even where that is allowed the result is a null
            // pointer, so a caller must test the result before using it, and a null result does
            // not by itself mean that a problem was recorded.
            if (handle == 0) {
                if (!nullAllowed)
                    problems << QStringLiteral("%1: null reference, expected %2")
                                    .arg(from, types.join(QLatin1Char('/')));
                return nullptr;
            }
            const DwgObject *target = doc.object(handle);
            if (!target) {
                problems << QStringLiteral("%1: #%2 is not in the object map")
                                .arg(from)
                                .arg(handle, 0, 16);
                return nullptr;
            }
            // A target of the wrong type is reported and withheld, which keeps callers from
            // reading fields that belong to another kind of object.
            if (!types.isEmpty() && !types.contains(target->typeName)) {
                problems << QStringLiteral("%1: #%2 is %3, expected %4")
                                .arg(from)
                                .arg(handle, 0, 16)
                                .arg(target->typeName, types.join(QLatin1Char('/')));
                return nullptr;
            }
            return target;
        }
        // Checks the way back of an ownership link: the lister has already been followed to the
        // object, and the object's own owner handle must lead to the lister again.
        void expectOwner(const DwgObject &owned, const DwgObject &owner)
        {
            if (owned.owner != owner.handle)
                problems << QStringLiteral("%1: owner #%2, but listed by %3")
                                .arg(label(owned))
                                .arg(owned.owner, 0, 16)
                                .arg(label(owner));
        }

        void header();
        void control(const DwgObject &o);
        void blockHeader(const DwgObject &o);
        void entity(const DwgObject &o);
        void dictionary(const DwgObject &o);

        const Document &doc;
        // Messages in the order in which they are found. Checking goes on after each one, so a
        // single run shows all violations it can reach.
        QStringList problems;
        QSet<quint64> listedEntities; // entities some block record lists as its own
    };

    void ReferenceCheck::header()
    {
        // A variable missing from the map reads as 0 through QVariant, so it is reported as a null
        // reference unless null is allowed for it.
        const QVariantMap &h = doc.header;
        auto ref = [&](const QString &name, const QStringList &types, bool nullAllowed = false) {
            return expect(QStringLiteral("header $") + name, h.value(name).toULongLong(), types,
                          nullAllowed);
        };
        // Name and expected type come from the same key: LAYER_CONTROL checks the variable
        // LAYER_CONTROL_OBJECT and wants an object of type LAYER_CONTROL there.
        for (auto it = recordOfControl().cbegin(); it != recordOfControl().cend(); ++it)
            ref(it.key() + QStringLiteral("_OBJECT"), { it.key() });
        ref(QStringLiteral("CLAYER"), { QStringLiteral("LAYER") });
        ref(QStringLiteral("TEXTSTYLE"), { QStringLiteral("STYLE") });
        ref(QStringLiteral("CELTYPE"), { QStringLiteral("LTYPE") });
        ref(QStringLiteral("DIMSTYLE"), { QStringLiteral("DIMSTYLE") });
        ref(QStringLiteral("CMLSTYLE"), { QStringLiteral("MLINESTYLE") });
        ref(QStringLiteral("DIMTXSTY"), { QStringLiteral("STYLE") }, true);
        for (const char *name : { "LTYPE_BYLAYER", "LTYPE_BYBLOCK", "LTYPE_CONTINUOUS" })
            ref(QLatin1String(name), { QStringLiteral("LTYPE") });
        for (const char *name : { "BLOCK_RECORD_PAPER_SPACE", "BLOCK_RECORD_MODEL_SPACE" })
            ref(QLatin1String(name), { QStringLiteral("BLOCK_HEADER") });
        for (const char *name :
             { "DICTIONARY_NAMED_OBJECTS", "DICTIONARY_ACAD_GROUP", "DICTIONARY_ACAD_MLINESTYLE",
               "DICTIONARY_LAYOUTS", "DICTIONARY_PLOTSETTINGS" })
            ref(QLatin1String(name), { QStringLiteral("DICTIONARY") });
        // Unlike the dictionaries above, this one may be the kind with a default entry, so both
        // types pass.
        ref(QStringLiteral("DICTIONARY_PLOTSTYLES"), kDictionaries);
        for (const char *name : { "DICTIONARY_MATERIALS", "DICTIONARY_COLORS" })
            ref(QLatin1String(name), { QStringLiteral("DICTIONARY") }, true);

        // HANDSEED must lie above each handle in use, since a handle given out from it would
        // otherwise collide. With handles up to 0x260 a seed of 0x261 passes and 0x260 is
        // reported. With no objects the highest stays 0, so a seed of 0 is still a problem.
        quint64 highest = 0;
        for (const DwgObject &o : doc.objects)
            highest = qMax(highest, o.handle);
        const quint64 seed = h.value(QStringLiteral("HANDSEED")).toULongLong();
        if (seed <= highest)
            problems << QStringLiteral("header $HANDSEED #%1 not above the highest handle #%2")
                            .arg(seed, 0, 16)
                            .arg(highest, 0, 16);
    }

    void ReferenceCheck::control(const DwgObject &o)
    {
        // run() calls this only for types found in the map, so the record type is not empty. An
        // empty one would turn the type test into a search for the type "".
        const QString recordType = recordOfControl().value(o.typeName);
        const QVector<quint64> entries = o.refs(QStringLiteral("entries"));
        for (quint64 entry : entries)
            // AutoCAD leaves null entries behind for purged records.
            if (const DwgObject *record
                = expect(label(o) + QStringLiteral(" entry"), entry, { recordType }, true))
                expectOwner(*record, o);
        // The two spaces are stored in fields of their own beside the entry list, so the loop
        // above does not cover them. They may not be null. One control may have the single entry
        // 0x5D and still refer to model space 0x1F and paper space 0x58.
        if (o.typeName == QLatin1String("BLOCK_CONTROL")) {
            for (const char *key : { "modelSpace", "paperSpace" })
                if (const DwgObject *record
                    = expect(label(o) + QLatin1Char(' ') + QLatin1String(key),
                             o.ref(QLatin1String(key)), { recordType }))
                    expectOwner(*record, o);
        } else if (o.typeName == QLatin1String("LTYPE_CONTROL")) {
            // ByBlock and ByLayer are likewise held apart from the entries, and both must exist
            // and be owned by the control.
            for (const char *key : { "byBlock", "byLayer" })
                if (const DwgObject *record
                    = expect(label(o) + QLatin1Char(' ') + QLatin1String(key),
                             o.ref(QLatin1String(key)), { recordType }))
                    expectOwner(*record, o);
        }
    }

    // Checks a block record against its BLOCK, ENDBLK, layout and entities. It also fills
    // listedEntities, so it has to run for all block records before the first call of entity().
    void ReferenceCheck::blockHeader(const DwgObject &o)
    {
        const QString name = o.name;
        if (const DwgObject *block
            = expect(label(o) + QStringLiteral(" block"), o.ref(QStringLiteral("block")),
                     { QStringLiteral("BLOCK") }))
            // Anonymous blocks: the record is "*D", its BLOCK "*D4"; "*Paper_Space" keeps a number
            // too.
            if (!block->name.startsWith(name, Qt::CaseInsensitive))
                problems << QStringLiteral("%1: BLOCK named %2").arg(label(o), block->name);
        expect(label(o) + QStringLiteral(" endblk"), o.ref(QStringLiteral("endblk")),
               { QStringLiteral("ENDBLK") });
        const quint64 layout = o.ref(QStringLiteral("layout"));
        // A block need not have a layout. If it has one, the layout must point back to this same
        // record.
        if (const DwgObject *l = expect(label(o) + QStringLiteral(" layout"), layout,
                                        { QStringLiteral("LAYOUT") }, true))
            if (l->ref(QStringLiteral("blockRecord")) != o.handle)
                problems << QStringLiteral("%1: its layout %2 points to #%3")
                                .arg(label(o), label(*l))
                                .arg(l->ref(QStringLiteral("blockRecord")), 0, 16);
        // The two spaces are recognised by the handles in the header and not by their names,
        // because further paper-space records can have names that begin alike.
        const bool model = o.handle
            == doc.header.value(QStringLiteral("BLOCK_RECORD_MODEL_SPACE")).toULongLong();
        const bool paper = o.handle
            == doc.header.value(QStringLiteral("BLOCK_RECORD_PAPER_SPACE")).toULongLong();
        // The mode its entities must carry: 2 in the header's model space, 1 in its paper space, 0
        // in other blocks, where the entity stores its owner explicitly.
        const int entmode = model ? 2 : paper ? 1 : 0;
        for (quint64 handle : o.refs(QStringLiteral("entities"))) {
            const DwgObject *e = expect(label(o) + QStringLiteral(" entity"), handle, {});
            if (!e)
                continue;
            // Entered before the checks below, so an entity with a wrong entmode is reported once
            // here and not a second time by entity() as unlisted.
            listedEntities.insert(handle);
            // The branches exclude each other, so each listed object gives at most one message
            // here. The owner is compared only for mode 0, as modes 1 and 2 already imply the
            // space that owns the entity.
            if (!e->entity)
                problems << QStringLiteral("%1 lists %2, not an entity").arg(label(o), label(*e));
            else if (e->entmode != entmode)
                problems << QStringLiteral("%1: entmode %2 in %3")
                                .arg(label(*e))
                                .arg(e->entmode)
                                .arg(name);
            else if (entmode == 0)
                expectOwner(*e, o);
        }
    }

    void ReferenceCheck::entity(const DwgObject &o)
    {
        expect(label(o) + QStringLiteral(" layer"), o.layer, { QStringLiteral("LAYER") });
        // Flag value 3 says that a linetype handle is stored. The other values name a built-in
        // linetype, so there is no handle to follow.
        if (o.linetypeFlags == 3)
            expect(label(o) + QStringLiteral(" linetype"), o.linetype, { QStringLiteral("LTYPE") });
        if (o.has(QStringLiteral("style")))
            expect(label(o) + QStringLiteral(" style"), o.ref(QStringLiteral("style")),
                   { QStringLiteral("STYLE") });
        // BLOCK and ENDBLK are reached through the record's own two references and do not appear
        // in its entity list, so they are exempt from the test for unlisted entities.
        const QStringList skip = { QStringLiteral("BLOCK"), QStringLiteral("ENDBLK") };
        if (o.entmode != 0 && o.decoded && !skip.contains(o.typeName)
            && !listedEntities.contains(o.handle))
            problems << QStringLiteral("%1: entmode %2 but no block record lists it")
                            .arg(label(o))
                            .arg(o.entmode);
        // Any type of owner is accepted, since a vertex belongs to a polyline while other entities
        // belong to a block record. The exact owner is compared from the side that lists the
        // entity.
        if (o.entmode == 0)
            expect(label(o) + QStringLiteral(" owner"), o.owner, {});
        if (o.has(QStringLiteral("vertices"))) {
            // The vertex type follows from the polyline type. For other entities with vertices the
            // string stays empty, which becomes an empty type list and so accepts any existing
            // object.
            const QString vertexType = o.typeName == QLatin1String("POLYLINE_2D")
                ? QStringLiteral("VERTEX_2D")
                : o.typeName == QLatin1String("POLYLINE_3D") ? QStringLiteral("VERTEX_3D")
                                                             : QString();
            for (quint64 v : o.refs(QStringLiteral("vertices")))
                if (const DwgObject *vertex
                    = expect(label(o) + QStringLiteral(" vertex"), v,
                             vertexType.isEmpty() ? QStringList() : QStringList { vertexType })) {
                    expectOwner(*vertex, o);
                    // A vertex belongs to its polyline and not directly to a space, so its mode
                    // must be 0 even when the polyline itself lies in model space.
                    if (vertex->entmode != 0)
                        problems << QStringLiteral("%1: entmode %2")
                                        .arg(label(*vertex))
                                        .arg(vertex->entmode);
                }
            // The closing SEQEND is required whenever the entity has a vertex field, even if the
            // vertex list is empty.
            if (const DwgObject *seqend
                = expect(label(o) + QStringLiteral(" seqend"), o.ref(QStringLiteral("seqend")),
                         { QStringLiteral("SEQEND") }))
                expectOwner(*seqend, o);
        }
    }

    void ReferenceCheck::dictionary(const DwgObject &o)
    {
        // Names and handles are parallel lists in which equal positions belong together, so
        // differing lengths would leave an entry without its partner.
        if (o.itemNames.size() != o.itemHandles.size())
            problems << QStringLiteral("%1: %2 names, %3 items")
                            .arg(label(o))
                            .arg(o.itemNames.size())
                            .arg(o.itemHandles.size());
        // Items may be of any type but not null. Whether an item names this dictionary as its
        // owner is not compared here.
        for (quint64 item : o.itemHandles)
            expect(label(o) + QStringLiteral(" item"), item, {});
        if (o.has(QStringLiteral("default")))
            expect(label(o) + QStringLiteral(" default"), o.ref(QStringLiteral("default")), {});
    }

    QStringList ReferenceCheck::run()
    {
        header();
        // Block records first: entities are checked against their lists.
        for (const DwgObject &o : doc.objects)
            if (o.decoded && o.typeName == QLatin1String("BLOCK_HEADER"))
                blockHeader(o);
        for (const DwgObject &o : doc.objects) {
            // The fields of a record that failed to decode are incomplete, so following them would
            // only add misleading messages.
            if (!o.decoded)
                continue;
            // Control objects and the named-object dictionary are roots with a null owner, and
            // entities have their owner tested in entity(), so those three groups are left out
            // here.
            if (!o.entity && !recordOfControl().contains(o.typeName)
                && o.handle
                    != doc.header.value(QStringLiteral("DICTIONARY_NAMED_OBJECTS")).toULongLong())
                expect(label(o) + QStringLiteral(" owner"), o.owner, {});
            for (quint64 reactor : o.reactors)
                expect(label(o) + QStringLiteral(" reactor"), reactor, {});
            for (const Eed &eed : o.eed)
                expect(label(o) + QStringLiteral(" extended data"), eed.application,
                       { QStringLiteral("APPID") });
            if (o.xdictionary)
                expect(label(o) + QStringLiteral(" xdictionary"), o.xdictionary, kDictionaries);
            if (recordOfControl().contains(o.typeName))
                control(o);
            else if (o.entity)
                entity(o);
            else if (kDictionaries.contains(o.typeName))
                dictionary(o);
            if (o.typeName == QLatin1String("LAYER")) {
                expect(label(o) + QStringLiteral(" linetype"), o.ref(QStringLiteral("linetype")),
                       { QStringLiteral("LTYPE") });
                expect(label(o) + QStringLiteral(" plot style"), o.ref(QStringLiteral("plotstyle")),
                       {});
            } else if (o.typeName == QLatin1String("LTYPE")) {
                // Bits 2 and 4 of the flags mark an embedded text or shape, which needs a STYLE.
                // An element with flags 4 and style 0x2B is checked, one with flags 4 and style 0
                // is reported as null, and a plain dash with both 0 is passed over.
                for (const LtypeElement &e : o.ltypeElements)
                    if (e.style || (e.flags & 6))
                        expect(label(o) + QStringLiteral(" element style"), e.style,
                               { QStringLiteral("STYLE") });
            } else if (o.typeName == QLatin1String("LAYOUT")) {
                expect(label(o) + QStringLiteral(" block record"),
                       o.ref(QStringLiteral("blockRecord")), { QStringLiteral("BLOCK_HEADER") });
                // May be null. Otherwise the last active viewport can be a VPORT table record or a
                // VIEWPORT entity, so both types are listed.
                expect(label(o) + QStringLiteral(" viewport"),
                       o.ref(QStringLiteral("lastActiveViewport")),
                       { QStringLiteral("VPORT"), QStringLiteral("VIEWPORT") }, true);
            }
        }
        return problems;
    }

} // namespace

// A fresh checker for each call means no messages or entity lists carry over between documents.
// The document only has to live until the call returns, because the result holds plain text.
QStringList checkReferences(const Document &doc)
{
    return ReferenceCheck(doc).run();
}

} // namespace dwgcheck
