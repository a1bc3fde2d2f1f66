#include "core/boundedxmlreader.h"

#include "core/markupscanner.h"

#include <QIODevice>

// Passes on at most one byte more than the limit, so that the reader never
// takes more however much the source holds or keeps sending, and that one
// byte tells that the limit was passed. Every byte goes through the markup
// scanner first; nothing passes from the first byte it refuses on.
class BoundedXmlReader::LimitedDevice : public QIODevice
{
public:
    LimitedDevice(QIODevice *source, const Limits &limits)
        : m_source(source), m_limit(limits.bytes), m_scanner(limits.attributes, limits.depth)
    {
        // A source known to be larger passes nothing and is over the limit at once.
        if (!source->isSequential() && source->bytesAvailable() > m_limit)
            m_passed = m_limit + 1;
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return QIODevice::bytesAvailable() + qMin(m_source->bytesAvailable(), room());
    }
    bool exceeded() const { return m_passed > m_limit; }
    const char *markupRefusal() const { return m_scanner.refusal(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (room() == 0)
            return 0;
        const qint64 read = m_source->read(data, qMin(maxSize, room()));
        if (read <= 0)
            return read;
        m_passed += read;
        return m_scanner.scan(data, read);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 room() const { return m_scanner.refusal() ? 0 : m_limit + 1 - m_passed; }

    QIODevice *m_source;
    const qint64 m_limit;
    qint64 m_passed = 0;
    MarkupScanner m_scanner;
};

namespace {
const char textTooLong[] = "Text longer than the limit";
} // namespace

BoundedXmlReader::BoundedXmlReader(QIODevice *device, const Limits &limits)
    : m_device(new LimitedDevice(device, limits)), m_xml(m_device.get()),
      m_maxTextLength(limits.textLength)
{
}

BoundedXmlReader::~BoundedXmlReader() = default;

QXmlStreamReader::TokenType BoundedXmlReader::readNext()
{
    m_xml.readNext();
    const QString reason = refusal();
    if (!reason.isEmpty())
        m_xml.raiseError(reason);
    return m_xml.tokenType();
}

QString BoundedXmlReader::refusal()
{
    if (m_device->exceeded())
        return QStringLiteral("File larger than the limit");
    if (const char *reason = m_device->markupRefusal())
        return QLatin1String(reason);
    // The scanner reads the bytes as UTF-8; in another encoding the parser
    // could see markup the scanner does not.
    if (m_xml.tokenType() == QXmlStreamReader::StartDocument && !m_xml.documentEncoding().isEmpty()
        && m_xml.documentEncoding().compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("Encoding other than UTF-8");
    if (!withinTextLimit())
        return QLatin1String(textTooLong);
    return QString();
}

bool BoundedXmlReader::withinTextLimit()
{
    const auto fits = [this](const QStringRef &text) { return text.size() <= m_maxTextLength; };
    switch (m_xml.tokenType()) {
    case QXmlStreamReader::StartElement:
        for (const QXmlStreamAttribute &attribute : m_xml.attributes()) {
            if (!fits(attribute.qualifiedName()) || !fits(attribute.value()))
                return false;
        }
        for (const QXmlStreamNamespaceDeclaration &declaration : m_xml.namespaceDeclarations()) {
            if (!fits(declaration.prefix()) || !fits(declaration.namespaceUri()))
                return false;
        }
        Q_FALLTHROUGH();
    case QXmlStreamReader::EndElement:
        m_textRun = 0;
        // Not every Qt build bounds names itself.
        return fits(m_xml.qualifiedName());
    case QXmlStreamReader::Characters:
    case QXmlStreamReader::EntityReference:
        // One text may arrive in several tokens (CDATA sections, comments between).
        m_textRun += m_xml.text().size();
        return m_textRun <= m_maxTextLength;
    case QXmlStreamReader::ProcessingInstruction:
        return fits(m_xml.processingInstructionTarget()) && fits(m_xml.processingInstructionData());
    default:
        return fits(m_xml.text());
    }
}

bool BoundedXmlReader::readNextStartElement()
{
    for (;;) {
        switch (readNext()) {
        case QXmlStreamReader::StartElement:
            return true;
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
}

void BoundedXmlReader::skipCurrentElement()
{
    for (int depth = 1; depth > 0;) {
        switch (readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Invalid:
            return;
        default:
            break;
        }
    }
}

QString BoundedXmlReader::readElementText()
{
    QString text;
    for (;;) {
        switch (readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += m_xml.text();
            if (text.size() > m_maxTextLength) {
                m_xml.raiseError(QLatin1String(textTooLong));
                return text;
            }
            break;
        case QXmlStreamReader::StartElement:
            skipCurrentElement();
            break;
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::Invalid:
            return text;
        default:
            break;
        }
    }
}

bool BoundedXmlReader::readToEnd()
{
    while (!m_xml.atEnd())
        readNext();
    return !m_xml.hasError();
}
