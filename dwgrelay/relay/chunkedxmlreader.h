#ifndef ACADLIB_CHUNKEDXMLREADER_H
#define ACADLIB_CHUNKEDXMLREADER_H

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

class QTextCodec;

namespace ACadLib {

// An XML reader that takes its text a chunk at a time. Given the whole text
// of a large list, QXmlStreamReader would hold it twice more: once as UTF-8
// and once decoded again. The text is read as the reader reads a QString:
// its own encoding declaration is not followed.
class ChunkedXmlReader
{
public:
    static constexpr int DefaultChunkLength = 1 << 20;

    explicit ChunkedXmlReader(const QString &text, int chunkLength = DefaultChunkLength);
    // Reads the text that `utf8` holds, decoded as QMimeData decodes plain
    // text; `chunkLength` counts bytes here.
    explicit ChunkedXmlReader(const QByteArray &utf8, int chunkLength = DefaultChunkLength);
    ChunkedXmlReader(const ChunkedXmlReader &) = delete;
    ChunkedXmlReader &operator=(const ChunkedXmlReader &) = delete;

    // The length of that text in UTF-16 units, decoded a chunk at a time.
    static qint64 textLength(const QByteArray &utf8);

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
    // Reads on to the end of the text; whether all of it was well formed.
    bool readToEnd();

private:
    ChunkedXmlReader(const QString *text, const QByteArray *utf8, int chunkLength, int position);
    bool atTextEnd() const;
    bool restFollowsRoot();
    static QString nextChunk(const QByteArray &utf8, int *position, int chunkLength);
    QString nextChunk();
    bool addChunk();

    const QString *m_text = nullptr;
    const QByteArray *m_utf8 = nullptr;
    const int m_chunkLength;
    int m_position = 0;
    QXmlStreamReader m_xml;
};

} // namespace ACadLib

#endif
