#pragma once

#include <QMessageBox>

// A warning box titled with the program's name whose text is shown exactly
// as written: paths, file names and document text in it are never read as
// rich text.
class PlainWarning : public QMessageBox
{
    Q_OBJECT

public:
    PlainWarning(const QString &text, QWidget *parent,
                 StandardButtons buttons = QMessageBox::NoButton);

    // Shows `text` with a single OK button and waits for it.
    static void warn(QWidget *parent, const QString &text);
};
