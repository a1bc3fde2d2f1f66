#pragma once

#include <QDialog>
#include <QStringList>
#include <QVector>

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

    // The text the dialog gives when accepted unchanged with its own
    // connecting sentences, never the user's edited ones.
    static QString defaultResultText(const QString &unstablePlanes, const QString &unstableWedges,
                                     const QString &topplingPlanes, bool topple);
    static QString defaultOpeningSentence();
    static QString defaultSlidingSentence();
    static QString defaultTopplingSentence();

    QString openingSentence;
    QString slidingSentence;
    QString topplingSentence;

private slots:
    void on_buttonBox_accepted();

private:
    // One listed line; the connecting sentences may be edited.
    struct Line
    {
        QString text;
        enum Kind { Result, Opening, Sliding, Toppling } kind;
    };
    static QVector<Line> resultLines(const QString &unstablePlanes, const QString &unstableWedges,
                                     const QString &topplingPlanes, bool topple,
                                     const QString &opening, const QString &sliding,
                                     const QString &toppling);
    static QString joinedText(const QStringList &lines);
    QListWidgetItem *addLine(const QString &text, bool editable);

    Ui::ResultTextDialog *ui;
    QString m_resultText;
    QListWidgetItem *m_openingItem = nullptr;
    QListWidgetItem *m_slidingItem = nullptr;
    QListWidgetItem *m_topplingItem = nullptr;
};
