#pragma once

#include <QString>
#include <QXmlStreamReader>

#include <memory>

class QIODevice;

// An XML stream reader whose work stays bounded whatever the file holds: it
// takes at most `maxBytes` from the device (a device of known larger size is
// refused before a byte is read), and refuses a name, text or attribute value
// longer than `maxTextLength` characters as soon as its token is read.
// A refusal is an XML error.
class BoundedXmlReader
{
public:
    BoundedXmlReader(QIODevice *device, qint64 maxBytes, int maxTextLength);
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
    bool withinTextLimit();

    std::unique_ptr<LimitedDevice> m_device;
    QXmlStreamReader m_xml;
    const int m_maxTextLength;
    qint64 m_textRun = 0; // characters since the last tag
};
