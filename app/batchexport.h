#pragma once

#include "app/outputfile.h"

#include <QCoreApplication>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

class DataCenter;

// The command line's export mode: writes the asked-for outputs of every
// document in analysis mode with built-in defaults, without a window, the
// user's settings, the desktop's clipboard or the open-request service.
class BatchExport
{
    Q_DECLARE_TR_FUNCTIONS(BatchExport)

public:
    // Exit statuses.
    enum Status { AllWritten = 0, SomeFailed = 1, UnusableArguments = 2 };

    // Whether the program was started in this mode: the first argument is
    // "--export" or "--help". Anything else starts the window as always.
    static bool isRequested(int argc, char **argv);

    // Selects the offscreen platform unless one is chosen already; before
    // the application object exists.
    static void chooseHeadlessPlatform();

    // Parses `arguments` (the program's own, the program name first) and
    // writes the outputs; the exit status.
    int run(const QStringList &arguments);

private:
    bool parse(const QStringList &arguments);
    void exportDocument(const QString &file);
    bool writeOutput(DataCenter &document, const QString &format, const QString &path,
                     OutputReaders readers, QString *reason) const;
    static bool writeDrawing(DataCenter &document, const QString &path, OutputReaders readers,
                             QString *reason);
    void fail(const QString &file, const QString &reason);

    QStringList m_formats;
    QString m_outputFolder;
    QSize m_size { 1200, 900 };
    QStringList m_documents;
    QStringList m_inputPaths; // canonical, never written
    QSet<QString> m_usedNames; // folder and base name of every document done
    bool m_failed = false;
};
