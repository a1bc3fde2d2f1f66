/*
 * Flattens the planes and then the wedges into UTF-8 text, one line per record in list order.
 * Reals print with QTextStream's default six significant digits, so two analyses that differ less
 * than that compare equal.
 */
#pragma once

#include "core/datacenter.h"

#include <QByteArray>
#include <QTextStream>

// Everything the analysis leaves in the records, as text to compare.
inline QByteArray analysisRecord(const DataCenter &data)
{
    QString text;
    QTextStream out(&text);
    for (const QList<StructuralPlane> *records : { &data.planes, &data.wedges }) {
        for (const StructuralPlane &record : *records)
            out << record.id << ' ' << record.direction << ' ' << record.angle << ' '
                << record.directionDiff << ' ' << record.apparentDip << ' '
                << record.slopeApparentDip << ' ' << record.state << ' ' << record.calculated
                << '\n';
    }
    out.flush();
    return text.toUtf8();
}
