#include "textplacement.h"

#include <cmath>

namespace dwg {

namespace {

    // SimSun's descent below the baseline: 36 of its 256 units per em.
    constexpr double DescentPerHeight = 36.0 / 256.0;

} // namespace

double textWidth(const Entity &text)
{
    double width = 0.0;
    for (uint character : text.text.toUcs4())
        width += character < 0x80 ? 0.5 * text.height : text.height;
    return width;
}

QPointF textInsertionPoint(const Entity &text)
{
    // Offset from the anchor to the left end of the baseline, along the text
    // (dx) and across it (dy).
    double dx = 0.0;
    switch (text.horizontalAlignment) {
    case 1: // centre
    case 4: // middle
        dx = -0.5 * textWidth(text);
        break;
    case 2: // right
    case 3: // aligned and fit: the anchor ends the baseline
    case 5:
        dx = -textWidth(text);
        break;
    default:
        break;
    }
    double dy = 0.0;
    if (text.horizontalAlignment == 4) {
        dy = -0.5 * text.height;
    } else if (text.horizontalAlignment != 3 && text.horizontalAlignment != 5) {
        switch (text.verticalAlignment) {
        case 1: // bottom
            dy = DescentPerHeight * text.height;
            break;
        case 2: // middle
            dy = -0.5 * text.height;
            break;
        case 3: // top
            dy = -text.height;
            break;
        default:
            break;
        }
    }
    const double c = std::cos(text.rotation);
    const double s = std::sin(text.rotation);
    return text.anchor + QPointF(dx * c - dy * s, dx * s + dy * c);
}

} // namespace dwg
