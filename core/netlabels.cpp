#include "core/netlabels.h"

#include "core/angletext.h"
#include "core/structuralplane.h"

#include <QCoreApplication>

namespace NetLabels {

using AngleText::oneDecimal;
using AngleText::withoutZeroDecimals;

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("NetLabels", text);
}

// A wedge label is composed for each of up to half a million wedges on
// every drawing and CAD copy; arg() and number() cost far more than the
// text itself. The composer writes the untranslated patterns directly,
// with the texts they give, and leaves every other case to them.
class LabelComposer
{
public:
    void add(QChar c) { m_text[m_size++] = c; }
    void add(char16_t c) { add(QChar(c)); }

    void addInteger(long long value)
    {
        if (value < 0) {
            add(u'-');
            value = -value;
        }
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0)
            add(QChar::fromLatin1(digits[--count]));
    }

    // Writes the angle as oneDecimal() without a ".0" ending; false, having
    // written nothing, where that is left to QString::number.
    bool addTenths(double value)
    {
        const int length = AngleText::writeOneDecimal(value, m_text + m_size);
        if (length == 0)
            return false;
        const bool wholeDegrees = m_text[m_size + length - 1] == QLatin1Char('0');
        m_size += wholeDegrees ? length - 2 : length;
        return true;
    }

    QString text() const { return QString(m_text, m_size); }

private:
    // Two integers of at most 20 characters, two angles and the pattern's
    // 5 characters.
    QChar m_text[2 * 20 + 2 * AngleText::maxQuickLength + 5];
    int m_size = 0;
};

const char wedgeNumberPattern[] = "%1×%2";
const char wedgeFullPattern[] = "%1×%2:%3°∠%4°";

// True while no translation changes `pattern`.
bool untranslated(const char *pattern)
{
    return tr(pattern) == QString::fromUtf8(pattern);
}
} // namespace

QString kindWord(const StructuralPlane &plane)
{
    if (!plane.notes.isEmpty())
        return tr("(%1)").arg(plane.notes);
    switch (plane.type) {
    case Bedding:
        return tr("(层理)");
    case Fault:
        return tr("(断层)");
    default:
        return tr("(节理)");
    }
}

QString planeNumber(const StructuralPlane &plane)
{
    return QString::number(plane.id);
}

QString planeFull(const StructuralPlane &plane)
{
    return withoutZeroDecimals(tr("%1%2:%3°∠%4°")
                                   .arg(plane.id)
                                   .arg(kindWord(plane), oneDecimal(plane.direction),
                                        oneDecimal(plane.angle)));
}

QString slopeFull(const StructuralPlane &slope)
{
    return withoutZeroDecimals(
        tr("边坡:%1°∠%2°").arg(oneDecimal(slope.direction), oneDecimal(slope.angle)));
}

QString poleFull(const StructuralPlane &plane)
{
    return withoutZeroDecimals(tr("%1:%2°∠%3°")
                                   .arg(plane.id)
                                   .arg(oneDecimal(plane.direction), oneDecimal(plane.angle)));
}

QString wedgeNumber(const StructuralPlane &wedge)
{
    if (untranslated(wedgeNumberPattern)) {
        LabelComposer label;
        label.addInteger(wedge.id / 100);
        label.add(u'×');
        label.addInteger(wedge.id % 100);
        return label.text();
    }
    return tr(wedgeNumberPattern).arg(wedge.id / 100).arg(wedge.id % 100);
}

QString wedgeFull(const StructuralPlane &wedge)
{
    if (untranslated(wedgeFullPattern)) {
        LabelComposer label;
        label.addInteger(wedge.id / 100);
        label.add(u'×');
        label.addInteger(wedge.id % 100);
        label.add(u':');
        if (label.addTenths(wedge.direction)) {
            label.add(u'°');
            label.add(u'∠');
            if (label.addTenths(wedge.angle)) {
                label.add(u'°');
                return label.text();
            }
        }
    }
    return withoutZeroDecimals(tr(wedgeFullPattern)
                                   .arg(wedge.id / 100)
                                   .arg(wedge.id % 100)
                                   .arg(oneDecimal(wedge.direction), oneDecimal(wedge.angle)));
}

} // namespace NetLabels
