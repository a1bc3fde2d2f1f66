#include "cad/caddialog.h"
#include "ui_caddialog.h"

#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>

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
    // The edit can hand back 0 to 100; anything else comes from a damaged
    // store and would be drawn and stored again as it is.
    bool radiusRead = false;
    const int storedRadius = settings.value(QStringLiteral("cadradius"), 50).toInt(&radiusRead);
    if (radiusRead && storedRadius >= 0 && storedRadius <= 100)
        m_radius = storedRadius;
    m_textHeight = settings.value(QStringLiteral("cadheigh"), 5).toInt();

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
    m_radius = ui->editCadradius->text().toInt();
    m_textHeight = ui->spinCadheigh->value();

    QSettings settings;
    settings.setValue(QStringLiteral("cadtype"), uint(m_cadProgram));
    settings.setValue(QStringLiteral("cadradius"), m_radius);
    settings.setValue(QStringLiteral("cadheigh"), m_textHeight);
}
