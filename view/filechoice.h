#pragma once

#include <QStringList>

// What the file dialogs start in and how a chosen name is completed; shared
// by the document windows and the main window.

// `fileName` unchanged when it ends in one of `acceptedSuffixes` (in any
// case), otherwise with `appendedSuffix` added: the file dialog never adds
// a suffix to a typed name. Suffixes include their dot.
QString withFileSuffix(const QString &fileName, const QStringList &acceptedSuffixes,
                       const QString &appendedSuffix);

// The folder, with native separators, that the open and save dialogs start
// in: the "lastpath" setting while it names an existing folder, else the
// user's documents folder, else the home folder.
QString dialogStartFolder();
