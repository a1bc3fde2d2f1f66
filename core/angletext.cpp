#include "core/angletext.h"

#include <cmath>

namespace AngleText {

// The quick rounding takes v * 10 to the nearest integer. It is used only
// where that cannot round otherwise than the exact decimal value does: for
// 0 <= v < 10^5, where the product is off by less than 2e-10, and not within
// 1e-6 of a halfway point (exact ties, such as 10.25, which QString::number
// rounds up, and values just below or above one, such as 0.15).
int writeOneDecimal(double value, QChar *text)
{
    if (!(value >= 0.0 && value < 1e5))
        return 0;
    const double tenths = value * 10.0;
    const double whole = std::floor(tenths);
    const double rest = tenths - whole;
    if (std::fabs(rest - 0.5) < 1e-6)
        return 0;
    long long rounded = static_cast<long long>(whole) + (rest > 0.5 ? 1 : 0);
    char digits[maxQuickLength];
    int count = 0;
    digits[count++] = char('0' + rounded % 10);
    digits[count++] = '.';
    rounded /= 10;
    do {
        digits[count++] = char('0' + rounded % 10);
        rounded /= 10;
    } while (rounded != 0);
    for (int i = 0; i < count; ++i)
        text[i] = QChar::fromLatin1(digits[count - 1 - i]);
    return count;
}

QString oneDecimal(double value)
{
    QChar text[maxQuickLength];
    const int length = writeOneDecimal(value, text);
    return length > 0 ? QString(text, length) : QString::number(value, 'f', 1);
}

} // namespace AngleText
