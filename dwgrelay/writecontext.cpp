#include "writecontext.h"

#include "bitwriter.h"

#include <QTextCodec>

namespace dwg {

namespace {

    // Table names compare without regard to case, as in CAD programs.
    QString key(const QString &name)
    {
        return name.toUpper();
    }

    QByteArray codecName(const QString &codePage)
    {
        if (codePage.compare(QLatin1String("ANSI_936"), Qt::CaseInsensitive) == 0)
            return "GBK";
        if (codePage.startsWith(QLatin1String("ANSI_"), Qt::CaseInsensitive))
            return "windows-" + codePage.mid(5).toLatin1();
        return "windows-1252";
    }

    // Asking the codec costs far more per character than a copy. Most code
    // pages keep ASCII as it is, not all (ICU's Shift_JIS moves 0x1A), so
    // that is checked once per drawing.
    bool keepsAscii(QTextCodec *codec)
    {
        if (!codec)
            return true;
        QByteArray ascii(0x80, Qt::Uninitialized);
        QString text(0x80, Qt::Uninitialized);
        for (int i = 0; i < ascii.size(); ++i) {
            ascii[i] = char(i);
            text[i] = QChar(i);
        }
        QTextCodec::ConverterState state;
        return codec->fromUnicode(text.constData(), text.size(), &state) == ascii
            && state.invalidChars == 0;
    }

} // namespace

WriteContext::WriteContext(const Drawing &drawing)
    : drawing(drawing), m_codec(QTextCodec::codecForName(codecName(drawing.header.codePage))),
      m_asciiAsIs(keepsAscii(m_codec))
{
    uint32_t next = Handle::FirstFree;
    for (const Layer &layer : drawing.layers) {
        const uint32_t h = layer.name == QLatin1String("0") ? Handle::LayerZero : next++;
        layerHandles.append(h);
        m_layers.insert(key(layer.name), h);
    }
    for (const TextStyle &style : drawing.textStyles) {
        const uint32_t h = style.name == QLatin1String("Standard") ? Handle::StandardStyle : next++;
        textStyleHandles.append(h);
        m_textStyles.insert(key(style.name), h);
    }
    for (const TextStyle &shapeFile : drawing.shapeFiles) {
        shapeFileHandles.append(next);
        m_shapeFiles.insert(key(shapeFile.name), next++);
    }
    m_lineTypes.insert(key(QStringLiteral("ByBlock")), Handle::LineTypeByBlock);
    m_lineTypes.insert(key(QStringLiteral("ByLayer")), Handle::LineTypeByLayer);
    for (const LineType &lineType : drawing.lineTypes) {
        const uint32_t h
            = lineType.name == QLatin1String("Continuous") ? Handle::LineTypeContinuous : next++;
        lineTypeHandles.append(h);
        m_lineTypes.insert(key(lineType.name), h);
    }
    entityHandles.reserve(drawing.entities.size());
    for (const Entity &entity : drawing.entities) {
        // A polyline's vertices are numbered before it: LibreCAD's DWG reader
        // takes objects from the highest handle down and loses vertices it
        // meets before their polyline. Handles carry no order for AutoCAD
        // or LibreDWG, which read both numberings.
        if (entity.kind == EntityKind::Polyline2D)
            next += uint32_t(entity.vertices.size());
        entityHandles.append(next++);
        if (entity.kind == EntityKind::Polyline2D)
            ++next; // SEQEND
    }
    handleSeed = next;
}

EntityHandles WriteContext::handlesOf(int index) const
{
    const Entity &entity = drawing.entities.at(index);
    EntityHandles handles;
    handles.entity = entityHandles.at(index);
    if (entity.kind == EntityKind::Polyline2D) {
        const uint32_t first = handles.entity - uint32_t(entity.vertices.size());
        for (uint32_t vertex = first; vertex < handles.entity; ++vertex)
            handles.vertices.append(vertex);
        handles.sequenceEnd = handles.entity + 1;
    }
    return handles;
}

QByteArray WriteContext::encode(const QString &text) const
{
    // Characters outside the code page travel as \U+XXXX, as CAD programs write them.
    QByteArray out;
    for (QChar c : text) {
        const int before = out.size();
        if (c.unicode() < 0x80 && m_asciiAsIs)
            out += char(c.unicode());
        else if (m_codec && m_codec->canEncode(c))
            out += m_codec->fromUnicode(QString(c));
        else
            out += "\\U+" + QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
        if (out.size() > MaxTVBytes) {
            out.truncate(before);
            break;
        }
    }
    return out;
}

uint32_t WriteContext::layer(const QString &name) const
{
    return m_layers.value(key(name), 0);
}

uint32_t WriteContext::textStyle(const QString &name) const
{
    return m_textStyles.value(key(name), 0);
}

uint32_t WriteContext::lineType(const QString &name) const
{
    return m_lineTypes.value(key(name), 0);
}

uint32_t WriteContext::styleOrShapeFile(const QString &name) const
{
    const uint32_t h = m_shapeFiles.value(key(name), 0);
    return h ? h : textStyle(name);
}

} // namespace dwg
