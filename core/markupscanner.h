#pragma once

#include <QtGlobal>

// Follows the markup of an XML document byte by byte, before a parser sees
// it, and stops at the first byte of a shape the reader refuses: a document
// type declaration (any "<!" that opens neither a comment nor a CDATA
// section), an element with more attributes or nested deeper than the
// limits, or a NUL byte. Works on bytes, which is exact for UTF-8: there
// every byte below 0x80 is that ASCII character. UTF-16 and UTF-32 put a
// NUL byte into every markup character, so they are refused at once.
class MarkupScanner
{
public:
    MarkupScanner(int maxAttributes, int maxDepth);

    // How many of the next `size` bytes may pass: all of them, or those
    // before the first refused byte; after a refusal none.
    qint64 scan(const char *bytes, qint64 size);
    // Why the document is refused, or null.
    const char *refusal() const { return m_refusal; }

private:
    enum class State {
        Text,
        TagOpen, // after "<"
        Bang, // after "<!"
        Opening, // inside "<!--" or "<![CDATA["
        Comment,
        CData,
        ProcessingInstruction,
        StartTag,
        AttributeValue,
        EndTag
    };

    bool take(char byte);
    bool startElement();
    void expect(const char *rest, State then);
    void enter(State section);
    bool closes(char byte, char closing, int count);
    bool refuse(const char *reason);

    const int m_maxAttributes;
    const int m_maxDepth;
    State m_state = State::Text;
    const char *m_rest = nullptr; // of the opening still to come
    State m_afterOpening = State::Text;
    int m_closingRun = 0; // closing characters ("-", "]", "?") just seen
    char m_quote = 0;
    char m_previous = 0; // in a start tag, outside attribute values
    int m_attributes = 0;
    int m_depth = 0;
    const char *m_refusal = nullptr;
};
