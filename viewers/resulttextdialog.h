#pragma once

#include <QDialog>

namespace Ui {
class ResultTextDialog;
}

class QListWidgetItem;

// The verdict sentences joined with three connecting sentences that the
// user may edit; the edits are remembered for the next use.
class ResultTextDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ResultTextDialog(QWidget *parent = nullptr);
    ~ResultTextDialog() override;

    void setResults(const QString &unstablePlanes, const QString &unstableWedges,
                    const QString &topplingPlanes, bool topple);
    QString resultText() const { return m_resultText; }

    QString openingSentence;
    QString slidingSentence;
    QString topplingSentence;

private slots:
    void on_buttonBox_accepted();

private:
    QListWidgetItem *addLine(const QString &text, bool editable);

    Ui::ResultTextDialog *ui;
    QString m_resultText;
    QListWidgetItem *m_openingItem = nullptr;
    QListWidgetItem *m_slidingItem = nullptr;
    QListWidgetItem *m_topplingItem = nullptr;
};
