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
    return tr("%1×%2").arg(wedge.id / 100).arg(wedge.id % 100);
}

QString wedgeFull(const StructuralPlane &wedge)
{
    return withoutZeroDecimals(tr("%1×%2:%3°∠%4°")
                                   .arg(wedge.id / 100)
                                   .arg(wedge.id % 100)
                                   .arg(oneDecimal(wedge.direction), oneDecimal(wedge.angle)));
}

} // namespace NetLabels
