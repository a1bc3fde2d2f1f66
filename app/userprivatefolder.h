#pragma once

#include <QString>

// A folder that only the current user can enter: the user's runtime folder;
// else a folder of our own under the temporary folder, created with
// owner-only permissions and checked to belong to this user; else, when
// someone else holds that name, one named for this machine in the user's
// cache folder. Empty when none can be had.
QString userPrivateFolder();

// Checks that `path` is a real folder (not a link), owned by this user and
// closed to everybody else.
bool isUserPrivateFolder(const QString &path);
