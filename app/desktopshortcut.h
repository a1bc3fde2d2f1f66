#pragma once

#include <QString>

// The desktop launcher for the program: a desktop entry file in the user's
// desktop folder, executable so that file managers run it rather than open
// it as text. An existing file of that name is left exactly as it is.
class DesktopShortcut
{
public:
    // Creates folder/name.desktop starting `programPath`; false when it
    // exists already, cannot be written or `folder` is not absolute.
    static bool create(const QString &folder, const QString &name, const QString &programPath);
    static QString path(const QString &folder, const QString &name);
};
