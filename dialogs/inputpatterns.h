#pragma once

#include <QRegularExpression>
#include <QString>

// Patterns that keep typed angles and names in range; shared by the data
// dialog, its table delegates and the value dialog.
namespace InputPatterns {

// 0 to 359.9, at most one decimal.
inline QRegularExpression dipDirection()
{
    return QRegularExpression(
        QStringLiteral("^([0-9]|[0-9]\\.[0-9]|[1-9]\\d|[1-9]\\d\\.[0-9]|[1-2]\\d{0,2}|[1-2]\\d{0,2}"
                       "\\.[0-9]|[3][0-5]\\d|[3][0-5]\\d\\.[0-9])$"));
}

// 0 to 89.9, at most one decimal.
inline QRegularExpression dipAngle()
{
    return QRegularExpression(
        QStringLiteral("^([0-9]|[0-9]\\.[0-9]|[1-8][0-9]|[1-8][0-9]\\.[0-9])$"));
}

// 1 to 90, at most one decimal below 90.
inline QRegularExpression includedAngle()
{
    return QRegularExpression(
        QStringLiteral("^([1-9]|[1-9]\\.[0-9]|[1-8][0-9]|[1-8][0-9]\\.[0-9]|[9][0])$"));
}

// ASCII letters and digits, CJK ideographs U+4E00..U+9FFF, '|' and '-'.
inline QRegularExpression notes()
{
    return QRegularExpression(QStringLiteral("^[a-zA-Z0-9\u4e00-\u9fff|-]*$"));
}

} // namespace InputPatterns
