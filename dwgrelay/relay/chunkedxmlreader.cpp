#include "chunkedxmlreader.h"

namespace ACadLib {

// A reader made from a string decodes as it would decode that string,
// whatever encoding the text declares; the chunks are added to it.
ChunkedXmlReader::ChunkedXmlReader(const QString &text, int chunkLength)
    : m_text(text), m_chunkLength(qMax(2, chunkLength)), m_xml(QString())
{
    addChunk();
}

bool ChunkedXmlReader::addChunk()
{
    if (m_added >= m_text.size())
        return false;
    int length = qMin(m_chunkLength, m_text.size() - m_added);
    // A surrogate pair stays in one chunk, or each half would become a "?".
    if (m_added + length < m_text.size() && m_text.at(m_added + length - 1).isHighSurrogate())
        --length;
    m_xml.addData(QString::fromRawData(m_text.constData() + m_added, length));
    m_added += length;
    return true;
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

void ChunkedXmlReader::readToEnd()
{
    for (;;) {
        const QXmlStreamReader::TokenType token = readNext();
        if (token == QXmlStreamReader::EndDocument || token == QXmlStreamReader::Invalid)
            return;
    }
}

} // namespace ACadLib
