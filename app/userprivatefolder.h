#pragma once

#include <QString>

// A folder that only the current user can enter: the user's runtime folder,
// or a folder of our own under the temporary folder created with owner-only
// permissions and checked to belong to this user. Empty when none can be had.
QString userPrivateFolder();

// Checks that `path` is a real folder (not a link), owned by this user and
// closed to everybody else.
bool isUserPrivateFolder(const QString &path);
