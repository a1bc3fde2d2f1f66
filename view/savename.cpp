/*
 * Turns a save dialog's answer into the path to write, asking again only when adding the suffix
 * has led to a different file that exists.
 */
#include "view/savename.h"

#include "view/filechoice.h"
#include "view/plainwarning.h"

#include <QCoreApplication>
#include <QFileInfo>

QString completedSaveName(QWidget *parent, const QString &answer, const QStringList &suffixes)
{
    if (answer.isEmpty())
        return QString();
    // `suffixes` must not be empty, since its first entry is read here.
    const QString path = withFileSuffix(answer, suffixes, suffixes.first());
    if (path == answer || !QFileInfo::exists(path))
        return path;
    PlainWarning question(
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
            .arg(QFileInfo(path).fileName()),
        parent, QMessageBox::Yes | QMessageBox::No);
    question.setDefaultButton(QMessageBox::No);
    // Any outcome but Yes counts as declining.
    return question.exec() == QMessageBox::Yes ? path : QString();
}
