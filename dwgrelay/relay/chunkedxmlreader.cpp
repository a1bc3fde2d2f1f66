#include "chunkedxmlreader.h"

#include <QTextCodec>

namespace ACadLib {

namespace {

    QTextCodec *utf8Codec()
    {
        static QTextCodec *const codec = QTextCodec::codecForName("UTF-8");
        return codec;
    }

} // namespace

// A reader made from a string decodes as it would decode that string,
// whatever encoding the text declares; the chunks are added to it.
ChunkedXmlReader::ChunkedXmlReader(const QString &text, int chunkLength)
    : ChunkedXmlReader(&text, nullptr, qMax(2, chunkLength), 0)
{
    addChunk();
}

ChunkedXmlReader::ChunkedXmlReader(const QByteArray &utf8, int chunkLength)
    : ChunkedXmlReader(nullptr, &utf8, qMax(1, chunkLength), 0)
{
    addChunk();
}

ChunkedXmlReader::ChunkedXmlReader(const QString *text, const QByteArray *utf8, int chunkLength,
                                   int position)
    : m_text(text), m_utf8(utf8), m_chunkLength(chunkLength), m_position(position), m_xml(QString())
{
}

qint64 ChunkedXmlReader::textLength(const QByteArray &utf8)
{
    qint64 length = 0;
    int position = 0;
    while (position < utf8.size())
        length += nextChunk(utf8, &position, DefaultChunkLength).size();
    return length;
}

// A chunk ends before an ASCII byte, which no UTF-8 sequence holds: each
// chunk decodes as it would within the whole, a broken sequence included,
// and only the first may start with a byte order mark.
QString ChunkedXmlReader::nextChunk(const QByteArray &utf8, int *position, int chunkLength)
{
    const int start = *position;
    int end = start + qMin(chunkLength, utf8.size() - start);
    while (end < utf8.size() && uchar(utf8.at(end)) >= 0x80)
        ++end;
    *position = end;
    return utf8Codec()->toUnicode(utf8.constData() + start, end - start);
}

QString ChunkedXmlReader::nextChunk()
{
    if (m_utf8)
        return nextChunk(*m_utf8, &m_position, m_chunkLength);
    int length = qMin(m_chunkLength, m_text->size() - m_position);
    // A surrogate pair stays in one chunk, or each half would become a "?".
    if (m_position + length < m_text->size()
        && m_text->at(m_position + length - 1).isHighSurrogate())
        --length;
    const QString chunk = QString::fromRawData(m_text->constData() + m_position, length);
    m_position += length;
    return chunk;
}

bool ChunkedXmlReader::atTextEnd() const
{
    return m_position >= (m_utf8 ? m_utf8->size() : m_text->size());
}

bool ChunkedXmlReader::addChunk()
{
    if (atTextEnd())
        return false;
    m_xml.addData(nextChunk());
    return true;
}

// A reader ends the document where its text ends after the root element,
// though more may follow. What follows must be what may follow a root, as
// a reader of the whole text would demand: a reader given it after an empty
// root tells.
bool ChunkedXmlReader::restFollowsRoot()
{
    if (atTextEnd())
        return true;
    ChunkedXmlReader rest(m_text, m_utf8, m_chunkLength, m_position);
    rest.m_xml.addData(QStringLiteral("<r/>"));
    rest.addChunk();
    return rest.readToEnd();
}

QXmlStreamReader::TokenType ChunkedXmlReader::readNext()
{
    for (;;) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token != QXmlStreamReader::Invalid
            || m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || !addChunk())
            return token;
    }
}

bool ChunkedXmlReader::readNextStartElement()
{
    while (readNext() != QXmlStreamReader::Invalid) {
        if (m_xml.isEndElement())
            return false;
        if (m_xml.isStartElement())
            return true;
    }
    return false;
}

void ChunkedXmlReader::skipCurrentElement()
{
    int depth = 1;
    while (depth > 0 && readNext() != QXmlStreamReader::Invalid) {
        if (m_xml.isEndElement())
            --depth;
        else if (m_xml.isStartElement())
            ++depth;
    }
}

QString ChunkedXmlReader::readElementText()
{
    if (!m_xml.isStartElement())
        return QString();
    QString text;
    for (;;) {
        switch (readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += m_xml.text();
            break;
        case QXmlStreamReader::EndElement:
            return text;
        case QXmlStreamReader::StartElement:
            text += readElementText();
            break;
        default:
            if (m_xml.hasError())
                return text;
            break;
        }
    }
}

bool ChunkedXmlReader::readToEnd()
{
    for (;;) {
        switch (readNext()) {
        case QXmlStreamReader::Invalid:
            return false;
        case QXmlStreamReader::EndDocument:
            return restFollowsRoot();
        default:
            break;
        }
    }
}

} // namespace ACadLib
