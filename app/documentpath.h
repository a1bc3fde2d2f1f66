#pragma once

#include <QCoreApplication>
#include <QString>

// What stands at a path given as a document, so that something other than
// a file is named for what it is rather than reported missing.
class DocumentPath
{
    Q_DECLARE_TR_FUNCTIONS(DocumentPath)

public:
    enum Kind { File, Missing, Folder, Pipe, Device, Socket };

    // Links followed, as opening the path would.
    static Kind kindOf(const QString &path);
    // Why a path of `kind` cannot be read as a document ("文件不存在" for a
    // missing one); empty for a file.
    static QString problem(Kind kind);
};
