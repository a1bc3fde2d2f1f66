#include "cad/caddialog.h"
#include "ui_caddialog.h"

#include "core/boundedvalue.h"

#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>

namespace {

constexpr int defaultRadius = 50;
constexpr int defaultTextHeight = 5;

// R as the dialog offers it, 10 to 100. The edit also lets an empty or
// one-digit text through, and a damaged store may hold anything; a net of
// radius 0 collapses to a point.
int radiusOrDefault(const QVariant &value)
{
    return intWithin(value, 10, 100, defaultRadius);
}

} // namespace

CADDialog::CADDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CADDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    QSettings settings;
    // A stored program other than the three offered shows as AutoCAD.
    const uint storedProgram = settings.value(QStringLiteral("cadtype"), 1u).toUInt();
    m_cadProgram = storedProgram == GstarCad || storedProgram == ZwCad ? quint8(storedProgram)
                                                                       : quint8(AutoCad);
    m_radius = radiusOrDefault(settings.value(QStringLiteral("cadradius")));
    // The spin box would show a stored height beyond its range as its nearest
    // end, as if the user had chosen it.
    m_textHeight
        = intWithin(settings.value(QStringLiteral("cadheigh")), ui->spinCadheigh->minimum(),
                    ui->spinCadheigh->maximum(), defaultTextHeight);

    ui->editCadradius->setText(QString::number(m_radius));
    ui->editCadradius->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^([1-9][0-9]|[1][0][0])$")), this));
    ui->spinCadheigh->setValue(m_textHeight);
    if (m_cadProgram == GstarCad)
        ui->radioGSCAD->setChecked(true);
    else if (m_cadProgram == ZwCad)
        ui->radioZWCAD->setChecked(true);
    else
        ui->radioACAD->setChecked(true);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("复制粘帖到CAD软件"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
}

CADDialog::~CADDialog()
{
    delete ui;
}

void CADDialog::on_buttonBox_accepted()
{
    if (ui->radioGSCAD->isChecked())
        m_cadProgram = GstarCad;
    else if (ui->radioZWCAD->isChecked())
        m_cadProgram = ZwCad;
    else
        m_cadProgram = AutoCad;
    m_radius = radiusOrDefault(ui->editCadradius->text());
    m_textHeight = ui->spinCadheigh->value();

    QSettings settings;
    settings.setValue(QStringLiteral("cadtype"), uint(m_cadProgram));
    settings.setValue(QStringLiteral("cadradius"), m_radius);
    settings.setValue(QStringLiteral("cadheigh"), m_textHeight);
}
