/*
 * Runs a state machine over the bytes of one XML document, which may arrive in pieces cut at any
 * byte. scan hands each byte to take, and the state, counters and open quote live in members, so
 * the next call can go on in the middle of a tag. Pieces must come in order and just once, and
 * since nothing resets the members, each document needs its own object.
 */
#include "core/markupscanner.h"

MarkupScanner::MarkupScanner(int maxAttributes, int maxDepth)
    : m_maxAttributes(maxAttributes), m_maxDepth(maxDepth)
{
}

qint64 MarkupScanner::scan(const char *bytes, qint64 size)
{
    // refuse leaves m_state as it was, so this test is what keeps later bytes out.
    if (m_refusal)
        return 0;
    for (qint64 i = 0; i < size; ++i) {
        if (!take(bytes[i]))
            return i;
    }
    return size;
}

// Where the parser would stop at an error, this may see the markup
// differently; up to the first error both see the same.
bool MarkupScanner::take(char byte)
{
    if (byte == '\0')
        return refuse("NUL byte: not a UTF-8 document");
    switch (m_state) {
    case State::Text:
        if (byte == '<')
            m_state = State::TagOpen;
        break;
    case State::TagOpen:
        if (byte == '!')
            m_state = State::Bang;
        else if (byte == '?')
            enter(State::ProcessingInstruction);
        else if (byte == '/')
            m_state = State::EndTag;
        else
            return startElement();
        break;
    case State::Bang:
        if (byte == '-')
            expect("-", State::Comment);
        else if (byte == '[')
            expect("CDATA[", State::CData);
        else
            return refuse("Document type or other markup declaration");
        break;
    case State::Opening:
        if (byte != *m_rest)
            return refuse("Document type or other markup declaration");
        // The last byte of the literal enters the section with a run of 0, so in "<!-->" the
        // opening dashes do not count towards the closing ones.
        if (*++m_rest == '\0')
            enter(m_afterOpening);
        break;
    case State::Comment:
        if (closes(byte, '-', 2))
            m_state = State::Text;
        break;
    case State::CData:
        if (closes(byte, ']', 2))
            m_state = State::Text;
        break;
    case State::ProcessingInstruction:
        // The XML declaration takes quoted values, but the parser refuses
        // one that holds "?>".
        if (closes(byte, '?', 1))
            m_state = State::Text;
        break;
    case State::StartTag:
        // Quoted values are passed over in their own state, so an "=" seen here stands for one
        // attribute; with a limit of 2 the third is refused.
        if (byte == '=' && ++m_attributes > m_maxAttributes)
            return refuse("More attributes on one element than the limit");
        if (byte == '"' || byte == '\'') {
            m_quote = byte;
            m_state = State::AttributeValue;
        } else if (byte == '>') {
            // An element closed by "/>" gets no end tag, so its level is given back here.
            if (m_previous == '/')
                --m_depth;
            m_state = State::Text;
        }
        m_previous = byte;
        break;
    case State::AttributeValue:
        if (byte == m_quote)
            m_state = State::StartTag;
        break;
    case State::EndTag:
        if (byte == '>') {
            --m_depth;
            m_state = State::Text;
        }
        break;
    }
    return true;
}

bool MarkupScanner::startElement()
{
    if (++m_depth > m_maxDepth)
        return refuse("Elements nested deeper than the limit");
    m_attributes = 0;
    m_previous = 0;
    m_state = State::StartTag;
    return true;
}

void MarkupScanner::expect(const char *rest, State then)
{
    m_rest = rest;
    m_afterOpening = then;
    m_state = State::Opening;
}

void MarkupScanner::enter(State section)
{
    m_closingRun = 0;
    m_state = section;
}

// Whether `byte` is the ">" that follows at least `count` closing characters.
bool MarkupScanner::closes(char byte, char closing, int count)
{
    if (byte == '>' && m_closingRun >= count)
        return true;
    // Longer runs still close: "]]]>" reaches 3 where 2 are needed, while any other byte starts
    // again at 0.
    m_closingRun = byte == closing ? m_closingRun + 1 : 0;
    return false;
}

bool MarkupScanner::refuse(const char *reason)
{
    m_refusal = reason;
    return false;
}
