/*
 * Gathers UTF-16 text and encodes it in chunks; the stream is flushed first because it holds back
 * characters that the string lacks.
 */
#include "cad/encodedtext.h"

EncodedText::EncodedText(Encoding encoding, int chunkLength)
    : m_encoding(encoding), m_chunkLength(chunkLength), m_stream(&m_text)
{
}

void EncodedText::entityEnded()
{
    m_stream.flush();
    if (m_text.size() >= m_chunkLength)
        encodeText();
}

const QByteArray &EncodedText::bytes()
{
    m_stream.flush();
    encodeText();
    return m_bytes;
}

void EncodedText::encodeText()
{
    m_bytes += m_encoding(m_text);
    m_text.resize(0);
}
