/*
 * Looks the catalogue up in Qt's own translations folder; the caller must keep the translator
 * alive while it is installed.
 */
#include "app/qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installQtChineseTranslation(QTranslator &translator)
{
    return translator.load(QStringLiteral("qtbase_zh_CN"),
                           QLibraryInfo::location(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(&translator);
}
