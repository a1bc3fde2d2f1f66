/*
 * Shows the font size and three colours of the shared drawing style and writes each change
 * straight back, emitting styleChanged afterwards. The controls are built from the current values
 * first and connected last.
 */
#include "app/drawingstylebar.h"

#include "core/drawingstyle.h"
#include "viewers/colorcombo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

#include <utility>

DrawingStyleBar::DrawingStyleBar(QWidget *parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    DrawingStyle &style = DrawingStyle::current();
    m_layout->setContentsMargins(0, 0, 0, 0);

    addLabel(tr("字体:"));
    auto *fontSize = new QSpinBox;
    fontSize->setObjectName(QStringLiteral("spinFontSize"));
    fontSize->setRange(5, 50);
    fontSize->setValue(style.fontSize);
    m_layout->addWidget(fontSize);
    // Pairs each combo with the style field it edits, so one loop can connect them all. The braces
    // are evaluated in order, which fixes the order in the bar.
    const std::pair<ColorCombo *, int DrawingStyle::*> combos[] = {
        { addColorCombo(tr("节理:"), "comboJoint", style.jointColor), &DrawingStyle::jointColor },
        { addColorCombo(tr("层理:"), "comboBedding", style.beddingColor),
          &DrawingStyle::beddingColor },
        { addColorCombo(tr("断层:"), "comboFault", style.faultColor), &DrawingStyle::faultColor },
    };
    setMinimumSize(550, 30);

    // Connected only now, so that showing the initial values changes nothing.
    connect(fontSize, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int value) {
        DrawingStyle::current().fontSize = value;
        emit styleChanged();
    });
    for (const auto &[combo, color] : combos) {
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, color = color](int code) {
                    DrawingStyle::current().*color = code;
                    emit styleChanged();
                });
    }
}

void DrawingStyleBar::addLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The layout belongs to this bar, so adding a widget also makes the bar its owner.
    m_layout->addWidget(label);
}

ColorCombo *DrawingStyleBar::addColorCombo(const QString &label, const char *name, int color)
{
    addLabel(label);
    auto *combo = new ColorCombo;
    combo->setObjectName(QLatin1String(name));
    combo->setColor(color);
    m_layout->addWidget(combo);
    return combo;
}
