#pragma once

#include <QString>

// Angles are shown with one decimal, then every ".0" of the composed text
// is dropped, so 120.0°∠45.0° reads 120°∠45°.
namespace AngleText {

// The longest text writeOneDecimal() gives: six digits, a point, a digit.
constexpr int maxQuickLength = 8;

// Writes `value` into `text` exactly as QString::number(value, 'f', 1)
// would, and returns the number of characters; returns 0, having written
// nothing, for the values it leaves to QString::number.
int writeOneDecimal(double value, QChar *text);

// QString::number(value, 'f', 1), without its cost for ordinary angles:
// results and the rest of the program show hundreds of thousands of them.
QString oneDecimal(double value);

inline QString withoutZeroDecimals(QString text)
{
    return text.remove(QStringLiteral(".0"));
}

inline QString number(double value)
{
    return withoutZeroDecimals(oneDecimal(value));
}

// Fills a text with two one-decimal angles, then drops the ".0"s.
inline QString compose(const QString &pattern, double first, double second)
{
    return withoutZeroDecimals(pattern.arg(oneDecimal(first), oneDecimal(second)));
}

} // namespace AngleText
