#pragma once

#include <QStringList>

class QWidget;

// The save dialog's `answer` completed with the first of `suffixes` unless it
// ends in one of them; empty when cancelled or when the user declines to
// replace. The dialog confirmed replacing only the name as typed, so a
// completed name that exists is confirmed here, in a box parented to `parent`.
QString completedSaveName(QWidget *parent, const QString &answer, const QStringList &suffixes);
