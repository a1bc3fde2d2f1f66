#pragma once

#include <QString>

// Why a file operation failed, for a message: the failures a user can act
// on (full disk, size limit, permission…) in the interface language, the
// rest as the system words them. `error` is the errno of the failed call;
// without one (0) the caller's own text `fallback` is used.
QString systemErrorText(int error, const QString &fallback = QString());
