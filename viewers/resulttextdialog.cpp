/*
 * Builds a verdict text of three to six lines. resultLines picks the lines and their order for
 * both users: setResults, which fills the list for editing, and defaultResultText, which needs no
 * dialog. Both paths end in joinedText, so their layout agrees. Accepting saves the edited
 * connecting sentences to QSettings, where the next dialog's constructor reads them. setResults
 * copies the three sentence fields into the list, so changes to them must come before that call.
 */
#include "viewers/resulttextdialog.h"
#include "ui_resulttextdialog.h"

#include <QPushButton>
#include <QSettings>

namespace {
const QString paragraphIndent = QStringLiteral("    ");
}

ResultTextDialog::ResultTextDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ResultTextDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The form must contain both standard buttons, since button() returns null for an absent one.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("复制粘帖结果文本"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("取消"));

    QSettings settings;
    // The default applies only when the key is missing; a sentence the user saved as empty stays
    // empty.
    openingSentence = settings.value(QStringLiteral("text1"), defaultOpeningSentence()).toString();
    slidingSentence = settings.value(QStringLiteral("text2"), defaultSlidingSentence()).toString();
    topplingSentence
        = settings.value(QStringLiteral("text3"), defaultTopplingSentence()).toString();
}

QString ResultTextDialog::defaultOpeningSentence()
{
    return tr("根据赤平投影图中各结构面及其组合分析中可看出：");
}

QString ResultTextDialog::defaultSlidingSentence()
{
    return tr("它们属于不稳定结构，故该段边坡现状稳定性较差，在暴雨或震动等不利因素影响"
              "下极易沿裂隙面发生滑动或崩塌。");
}

QString ResultTextDialog::defaultTopplingSentence()
{
    return tr("其结构面较陡，随着岩体的不断风化，在降雨、震动或卸荷作用等外力作用下，局部"
              "岩体容易发生倾倒破坏，导致边坡不稳定。");
}

ResultTextDialog::~ResultTextDialog()
{
    delete ui;
}

QListWidgetItem *ResultTextDialog::addLine(const QString &text, bool editable)
{
    // Passing the list as parent appends the item and makes the list its owner.
    auto *item = new QListWidgetItem(text, ui->listWidget);
    if (editable)
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    return item;
}

QVector<ResultTextDialog::Line>
ResultTextDialog::resultLines(const QString &unstablePlanes, const QString &unstableWedges,
                              const QString &topplingPlanes, bool topple, const QString &opening,
                              const QString &sliding, const QString &toppling)
{
    QVector<Line> lines { { opening, Line::Opening } };
    // An empty finding becomes a sentence saying nothing was found, so rows 1 and 2 are always
    // present.
    lines.append({ unstablePlanes.isEmpty() ? tr("边坡岩体中不存在不稳定结构面；") : unstablePlanes,
                   Line::Result });
    lines.append(
        { unstableWedges.isEmpty() ? tr("其结构面组合中不存在不稳定楔形体。") : unstableWedges,
          Line::Result });
    // One finding is enough: with no planes but a wedge text, the lines are opening, "no planes"
    // sentence, wedge text, sliding sentence.
    if (!unstablePlanes.isEmpty() || !unstableWedges.isEmpty())
        lines.append({ sliding, Line::Sliding });
    // Without topple, topplingPlanes is ignored even if it holds text.
    if (topple) {
        if (topplingPlanes.isEmpty()) {
            lines.append({ tr("边坡岩体中不存在易倾倒破坏结构面。"), Line::Result });
        } else {
            lines.append({ topplingPlanes, Line::Result });
            lines.append({ toppling, Line::Toppling });
        }
    }
    return lines;
}

QString ResultTextDialog::joinedText(const QStringList &lines)
{
    QString text = paragraphIndent;
    for (int row = 0; row < lines.size(); ++row) {
        // The break goes by position: with the sliding sentence in row 3, row 4 is the toppling
        // verdict and starts the second paragraph. Four lines or fewer stay in one.
        if (row == 4)
            text += QLatin1Char('\n') + paragraphIndent;
        text += lines[row];
    }
    return text;
}

QString ResultTextDialog::defaultResultText(const QString &unstablePlanes,
                                            const QString &unstableWedges,
                                            const QString &topplingPlanes, bool topple)
{
    QStringList texts;
    for (const Line &line :
         resultLines(unstablePlanes, unstableWedges, topplingPlanes, topple,
                     defaultOpeningSentence(), defaultSlidingSentence(), defaultTopplingSentence()))
        texts << line.text;
    return joinedText(texts);
}

void ResultTextDialog::setResults(const QString &unstablePlanes, const QString &unstableWedges,
                                  const QString &topplingPlanes, bool topple)
{
    ui->listWidget->clear();
    // clear() has deleted the items, so the old pointers must go. Null also marks a sentence
    // absent from this result.
    m_openingItem = nullptr;
    m_slidingItem = nullptr;
    m_topplingItem = nullptr;
    for (const Line &line : resultLines(unstablePlanes, unstableWedges, topplingPlanes, topple,
                                        openingSentence, slidingSentence, topplingSentence)) {
        QListWidgetItem *item = addLine(line.text, line.kind != Line::Result);
        if (line.kind == Line::Opening)
            m_openingItem = item;
        else if (line.kind == Line::Sliding)
            m_slidingItem = item;
        else if (line.kind == Line::Toppling)
            m_topplingItem = item;
    }
}

// setupUi connects this slot by its name, so renaming it or the button box breaks the link.
void ResultTextDialog::on_buttonBox_accepted()
{
    QStringList texts;
    for (int row = 0; row < ui->listWidget->count(); ++row)
        texts << ui->listWidget->item(row)->text();
    m_resultText = joinedText(texts);

    QSettings settings;
    // Sentences that were not listed keep their saved text.
    if (m_openingItem)
        settings.setValue(QStringLiteral("text1"), m_openingItem->text());
    if (m_slidingItem)
        settings.setValue(QStringLiteral("text2"), m_slidingItem->text());
    if (m_topplingItem)
        settings.setValue(QStringLiteral("text3"), m_topplingItem->text());
}
