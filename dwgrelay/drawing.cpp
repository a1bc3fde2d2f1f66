/*
 * Gives a new drawing its default layer, text style and line type, and finds table entries and
 * code pages by name without regard to case. The lookups return pointers into the drawing's own
 * vectors, so a pointer holds only until that vector grows or is replaced.
 */
#include "drawing.h"

#include <cmath>

namespace dwg {

double LineType::patternLength() const
{
    // Gaps have negative lengths, so absolute values are added: 12 and -3 give 15, not 9.
    double sum = 0.0;
    for (const LineTypeElement &element : elements)
        sum += std::fabs(element.length);
    return sum;
}

Drawing::Drawing()
{
    layers.append(Layer { QStringLiteral("0"), 7, QStringLiteral("Continuous") });
    TextStyle standard;
    standard.name = QStringLiteral("Standard");
    standard.fontFile = QStringLiteral("txt");
    textStyles.append(standard);
    lineTypes.append(LineType { QStringLiteral("Continuous"), QStringLiteral("Solid line"), {} });
}

template<typename Items>
static auto findByName(Items &items, const QString &name) -> decltype(&items[0])
{
    for (auto &item : items) {
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    }
    // Null means the name is not in the table; callers have to check for it.
    return nullptr;
}

TextStyle *Drawing::textStyle(const QString &name)
{
    return findByName(textStyles, name);
}

LineType *Drawing::lineType(const QString &name)
{
    return findByName(lineTypes, name);
}

const Layer *Drawing::layer(const QString &name) const
{
    return findByName(layers, name);
}

int codePageIndex(const QString &codePage)
{
    // Indices of the DWG code-page table for the code pages a CAD user meets.
    static const struct
    {
        const char *name;
        int index;
    } table[] = {
        { "ANSI_1250", 28 }, { "ANSI_1251", 29 }, { "ANSI_1252", 30 }, { "ANSI_932", 38 },
        { "ANSI_936", 39 },  { "ANSI_949", 40 },  { "ANSI_950", 41 },
    };
    for (const auto &entry : table) {
        if (codePage.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.index;
    }
    return -1;
}

int storedCodePageIndex(const QString &codePage)
{
    // "ANSI_936" gives 39; an unknown name gives -1 here and so 30.
    const int index = codePageIndex(codePage);
    return index >= 0 ? index : 30;
}

} // namespace dwg
