#ifndef ACADLIB_CHUNKEDXMLREADER_H
#define ACADLIB_CHUNKEDXMLREADER_H

#include <QString>
#include <QXmlStreamReader>

namespace ACadLib {

// An XML reader that takes its text a chunk at a time. Given the whole text
// of a large list, QXmlStreamReader would hold it twice more: once as UTF-8
// and once decoded again. The text is read as the reader reads a QString:
// its own encoding declaration is not followed.
class ChunkedXmlReader
{
public:
    explicit ChunkedXmlReader(const QString &text, int chunkLength = 1 << 20);
    ChunkedXmlReader(const ChunkedXmlReader &) = delete;
    ChunkedXmlReader &operator=(const ChunkedXmlReader &) = delete;

    // For what the token read last holds: name, attributes, text, error.
    const QXmlStreamReader &xml() const { return m_xml; }

    // As QXmlStreamReader's functions of the same names; each adds the next
    // chunk whenever the reader runs out of text before the document ends.
    QXmlStreamReader::TokenType readNext();
    bool readNextStartElement();
    void skipCurrentElement();
    // The text of the current element with that of its child elements
    // (QXmlStreamReader::IncludeChildElements).
    QString readElementText();
    // Reads on to the end of the document or the first error.
    void readToEnd();

private:
    bool addChunk();

    const QString &m_text;
    const int m_chunkLength;
    int m_added = 0;
    QXmlStreamReader m_xml;
};

} // namespace ACadLib

#endif
