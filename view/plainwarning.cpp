/*
 * Builds a warning box that sets the plain format before the text, so the text is never
 * interpreted first.
 */
#include "view/plainwarning.h"

PlainWarning::PlainWarning(const QString &text, QWidget *parent, StandardButtons buttons)
    : QMessageBox(QMessageBox::Warning, tr("岚石赤平投影"), QString(), buttons, parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

void PlainWarning::warn(QWidget *parent, const QString &text)
{
    PlainWarning(text, parent, QMessageBox::Ok).exec();
}
