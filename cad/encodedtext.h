#pragma once

#include <QByteArray>
#include <QString>
#include <QTextStream>

// Text written as UTF-16 and kept only encoded: the UTF-16 text of a large
// drawing takes twice its file or more. The text is encoded a chunk at a
// time, between two entities, so that no label is cut apart.
class EncodedText
{
public:
    using Encoding = QByteArray (*)(const QString &text);

    explicit EncodedText(Encoding encoding, int chunkLength = 1 << 20);
    EncodedText(const EncodedText &) = delete;
    EncodedText &operator=(const EncodedText &) = delete;

    // Where the text goes: through the stream, or appended to the string by
    // a writer of its own.
    QTextStream &stream() { return m_stream; }
    QString *string() { return &m_text; }
    // Between two entities: encodes the text once it has grown to a chunk.
    void entityEnded();
    // Everything written, encoded.
    const QByteArray &bytes();

private:
    void encodeText();

    const Encoding m_encoding;
    const int m_chunkLength;
    QString m_text;
    QTextStream m_stream;
    QByteArray m_bytes;
};
