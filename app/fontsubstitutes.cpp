/*
 * Gives each wanted Windows family that is not installed a list of substitutes. A missing SimSun
 * becomes the serif CJK family and then the sans one; the two YaHei families go straight to sans.
 */
#include "app/fontsubstitutes.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

void registerCjkFontSubstitutes()
{
    const QStringList installed = QFontDatabase().families();
    const QString sansCjk = QStringLiteral("Noto Sans CJK SC");
    const QString serifCjk = QStringLiteral("Noto Serif CJK SC");
    const auto substitute = [&](const QString &wanted, const QString &replacement) {
        if (!installed.contains(wanted, Qt::CaseInsensitive))
            QFont::insertSubstitutions(wanted, {replacement, sansCjk});
    };
    substitute(QStringLiteral("Microsoft YaHei UI"), sansCjk);
    substitute(QStringLiteral("Microsoft YaHei"), sansCjk);
    substitute(QStringLiteral("SimSun"), serifCjk);
}
