#pragma once

// Drops relative values of the base-directory variables (XDG_DATA_HOME and
// the like), as the convention requires, so that neither the program nor
// the tools it starts write below the current folder. First thing at start:
// Qt creates a missing runtime folder wherever the variable points as soon
// as anything asks for it.
void ignoreRelativeXdgVariables();

// Makes the user's folders safe to use before anything reads them; run once
// at start, after the organisation and application names are set: relative
// base-directory variables are dropped as above, and when a file of the
// settings store is a FIFO, a socket or a device (links followed), this run
// keeps its settings in an empty store of its own: opening a FIFO waits for
// a writer, and a device may never end. The odd file is left as it is.
void prepareUserFolders();
