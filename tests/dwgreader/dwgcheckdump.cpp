// dwgcheckdump file.dwg [handle-hex ...]: container summary, problems, and chosen objects.
#include "dwgcheckreader.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace dwgcheck;

// Formats a value by its runtime type. Lists call this function again for each element, so nested
// lists print as nested brackets, and byte arrays show only their size. Types without a branch
// fall through to QVariant's own text.
static QString show(const QVariant &v)
{
    if (v.canConvert<Point>() && v.userType() == qMetaTypeId<Point>()) {
        // Seventeen significant digits are enough to tell any two different doubles apart, so
        // small deviations stay visible in the output.
        const Point p = v.value<Point>();
        return QStringLiteral("(%1, %2, %3)")
            .arg(p.x, 0, 'g', 17)
            .arg(p.y, 0, 'g', 17)
            .arg(p.z, 0, 'g', 17);
    }
    if (v.userType() == qMetaTypeId<Color>()) {
        const Color c = v.value<Color>();
        return QStringLiteral("color(index %1, rgb %2, flags %3)")
            .arg(c.index)
            .arg(c.rgb, 0, 16)
            .arg(c.flags);
    }
    if (v.type() == QVariant::List) {
        QStringList parts;
        for (const QVariant &e : v.toList())
            parts << show(e);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // The reader stores header handles as qulonglong, so this type is printed as a handle in hex;
    // plain 32-bit numbers take the last line and stay decimal.
    if (v.type() == QVariant::ULongLong)
        return QStringLiteral("#%1").arg(v.toULongLong(), 0, 16);
    if (v.type() == QVariant::Double)
        return QString::number(v.toDouble(), 'g', 17);
    if (v.type() == QVariant::ByteArray)
        return QStringLiteral("<%1 bytes>").arg(v.toByteArray().size());
    return v.toString();
}

// Returns 2 for a missing file argument, 1 when the document could not be read in full and 0
// otherwise.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        out << "usage: dwgcheckdump file.dwg [handle-hex ...|header|all]\n";
        return 2;
    }
    // A failed read still returns what was gathered before the failure, so the summary below is
    // printed in either case and helps to place the error.
    const Document doc = readDocumentFile(args[1]);
    out << "ok " << doc.ok << " error: " << doc.error << "\n";
    for (const QString &w : doc.warnings)
        out << "warning: " << w << "\n";
    for (const Section &s : doc.sections)
        out << "section " << s.name << " id " << s.id << " size " << s.size << " pages "
            << s.pages.size() << " pagesize " << s.pageSize << " compressed " << s.compressed
            << "\n";
    out << "classes " << doc.classes.size() << " objects " << doc.objects.size() << " undecoded "
        << doc.undecodedObjects() << " bad crc " << doc.badCrcObjects() << " header trailing bits "
        << doc.headerTrailingBits << "\n";
    // QMap keeps its keys sorted, so the type counts come out in a stable order that can be
    // compared between runs.
    QMap<QString, int> types;
    for (const DwgObject &o : doc.objects) {
        types[o.typeName] += 1;
        // Undecoded objects of known types are listed regardless of the arguments; those of
        // unknown types need the word "problems" on the command line.
        if (!o.decoded && (o.known || args.contains(QStringLiteral("problems"))))
            out << "problem #" << QString::number(o.handle, 16) << " " << o.typeName << ": "
                << o.problem << "\n";
    }
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        out << "  " << it.key() << " " << it.value() << "\n";
    for (const QString &p : checkReferences(doc))
        out << "reference: " << p << "\n";
    if (args.contains(QStringLiteral("header")))
        for (auto it = doc.header.cbegin(); it != doc.header.cend(); ++it)
            out << "$" << it.key() << " = " << show(it.value()) << "\n";
    // Each further argument is tried as a handle, a type name and the word "all". A name such as
    // 3DFACE is also valid hex, so it is compared both ways. An object that matches two arguments
    // is printed twice.
    for (int i = 2; i < args.size(); ++i) {
        bool isHex = false;
        const quint64 h = args[i].toULongLong(&isHex, 16);
        for (const DwgObject &o : doc.objects) {
            if (!(args[i] == QLatin1String("all") || (isHex && o.handle == h)
                  || o.typeName == args[i]))
                continue;
            out << "#" << QString::number(o.handle, 16) << " " << o.typeName << " (" << o.type
                << ") size " << o.dataSize << " bits " << o.bitSize << " crc " << o.crcOk
                << " decoded " << o.decoded << " " << o.problem << "\n";
            out << "  owner #" << QString::number(o.owner, 16) << " reactors " << o.reactors.size();
            // Layer, colour and line settings are printed for entities only; other objects end the
            // line after the reactor count.
            if (o.entity)
                out << " entmode " << o.entmode << " layer #" << QString::number(o.layer, 16)
                    << " color " << o.color.index << " ltscale " << o.linetypeScale << " ltflags "
                    << o.linetypeFlags << " lineweight " << o.lineweight;
            out << "\n";
            for (auto f = o.fields.cbegin(); f != o.fields.cend(); ++f)
                out << "  " << f.key() << " = " << show(f.value()) << "\n";
            for (const LtypeElement &e : o.ltypeElements)
                out << "  element " << e.length << " shape " << e.shapeNumber << " style #"
                    << QString::number(e.style, 16) << " offset " << e.xOffset << "," << e.yOffset
                    << " scale " << e.scale << " flags " << e.flags << "\n";
            for (const Point &p : o.vertices)
                out << "  vertex " << QString::number(p.x, 'g', 17) << " "
                    << QString::number(p.y, 'g', 17) << "\n";
            for (const Eed &eed : o.eed) {
                out << "  eed " << eed.applicationCode << ":#"
                    << QString::number(eed.application, 16) << " size " << eed.size << " complete "
                    << eed.complete << "\n";
                for (const EedItem &item : eed.items) {
                    out << "    " << item.code << " = " << show(item.value);
                    // A negative code page is left out of the output.
                    if (item.codePage >= 0)
                        out << " (code page " << item.codePage << ")";
                    out << "\n";
                }
            }
            // value(k) yields 0 when the handle list is shorter than the name list, so a name
            // without a handle prints as #0.
            for (int k = 0; k < o.itemNames.size(); ++k)
                out << "  item " << o.itemNames[k] << " -> #"
                    << QString::number(o.itemHandles.value(k), 16) << "\n";
        }
    }
    return doc.ok ? 0 : 1;
}
