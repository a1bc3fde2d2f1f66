#pragma once

#include <QString>
#include <QXmlStreamReader>

#include <memory>

class QIODevice;

// An XML stream reader whose work stays proportional to the size of the
// file whatever it holds. It takes at most `bytes` from the device (a device
// of known larger size is refused before a byte is read); it refuses a name,
// text or attribute value longer than `textLength` characters as soon as its
// token is read; it refuses a document type declaration, and an element with
// more than `attributes` attributes or nested deeper than `depth`, before
// the parser sees them (the parser's work on one element grows with the
// square of its attributes); and it reads UTF-8 only. A refusal is an XML
// error.
class BoundedXmlReader
{
public:
    struct Limits
    {
        qint64 bytes;
        int textLength;
        int attributes;
        int depth;
    };

    BoundedXmlReader(QIODevice *device, const Limits &limits);
    ~BoundedXmlReader();

    // As the QXmlStreamReader functions of the same names.
    bool readNextStartElement();
    void skipCurrentElement();
    QStringRef name() const { return m_xml.name(); }
    QXmlStreamAttributes attributes() const { return m_xml.attributes(); }
    bool hasError() const { return m_xml.hasError(); }

    // The text of the current element; child elements are skipped.
    QString readElementText();
    // Reads up to the end of the document; false when it holds an error.
    bool readToEnd();

private:
    class LimitedDevice;

    QXmlStreamReader::TokenType readNext();
    QString refusal();
    bool withinTextLimit();

    std::unique_ptr<LimitedDevice> m_device;
    QXmlStreamReader m_xml;
    const int m_maxTextLength;
    qint64 m_textRun = 0; // characters since the last tag
};
