/*
 * Converts and range-checks a variant without clamping: 9 for 1..5 gives the fallback, not 5.
 */
#include "core/boundedvalue.h"

#include <QVariant>

int intWithin(const QVariant &value, int low, int high, int fallback)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok && number >= low && number <= high ? number : fallback;
}

double doubleWithin(const QVariant &value, double low, double high, double fallback)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    // NaN fails both comparisons, so it needs no test of its own.
    return ok && number >= low && number <= high ? number : fallback;
}
