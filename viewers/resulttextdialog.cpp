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
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("复制粘帖结果文本"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("取消"));

    QSettings settings;
    openingSentence = settings
                          .value(QStringLiteral("text1"),
                                 tr("根据赤平投影图中各结构面及其组合分析中可看出："))
                          .toString();
    slidingSentence =
        settings
            .value(QStringLiteral("text2"),
                   tr("它们属于不稳定结构，故该段边坡现状稳定性较差，在暴雨或震动等不利因素影响"
                      "下极易沿裂隙面发生滑动或崩塌。"))
            .toString();
    topplingSentence =
        settings
            .value(QStringLiteral("text3"),
                   tr("其结构面较陡，随着岩体的不断风化，在降雨、震动或卸荷作用等外力作用下，局部"
                      "岩体容易发生倾倒破坏，导致边坡不稳定。"))
            .toString();
}

ResultTextDialog::~ResultTextDialog()
{
    delete ui;
}

QListWidgetItem *ResultTextDialog::addLine(const QString &text, bool editable)
{
    auto *item = new QListWidgetItem(text, ui->listWidget);
    if (editable)
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    return item;
}

void ResultTextDialog::setResults(const QString &unstablePlanes, const QString &unstableWedges,
                                  const QString &topplingPlanes, bool topple)
{
    ui->listWidget->clear();
    m_slidingItem = nullptr;
    m_topplingItem = nullptr;
    m_openingItem = addLine(openingSentence, true);
    addLine(unstablePlanes.isEmpty() ? tr("边坡岩体中不存在不稳定结构面；") : unstablePlanes, false);
    addLine(unstableWedges.isEmpty() ? tr("其结构面组合中不存在不稳定楔形体。") : unstableWedges,
            false);
    if (!unstablePlanes.isEmpty() || !unstableWedges.isEmpty())
        m_slidingItem = addLine(slidingSentence, true);
    if (topple) {
        if (topplingPlanes.isEmpty()) {
            addLine(tr("边坡岩体中不存在易倾倒破坏结构面。"), false);
        } else {
            addLine(topplingPlanes, false);
            m_topplingItem = addLine(topplingSentence, true);
        }
    }
}

void ResultTextDialog::on_buttonBox_accepted()
{
    m_resultText = paragraphIndent;
    for (int row = 0; row < ui->listWidget->count(); ++row) {
        if (row == 4)
            m_resultText += QLatin1Char('\n') + paragraphIndent;
        m_resultText += ui->listWidget->item(row)->text();
    }

    QSettings settings;
    if (m_openingItem)
        settings.setValue(QStringLiteral("text1"), m_openingItem->text());
    if (m_slidingItem)
        settings.setValue(QStringLiteral("text2"), m_slidingItem->text());
    if (m_topplingItem)
        settings.setValue(QStringLiteral("text3"), m_topplingItem->text());
}
