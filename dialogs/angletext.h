#pragma once

#include <QString>

// Angles are shown with one decimal, then every ".0" of the composed text
// is dropped, so 120.0°∠45.0° reads 120°∠45°.
namespace AngleText {

inline QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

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
