/*
 * Turns the dense settings row into a toggle by painting a switch into the box reserved at its
 * end. A tap does not change the state: nextCheckState() is empty, so the row only reports the
 * negated value, and the switch moves when the owner calls setValue(). The saving mark is a real
 * child widget, placed by hand over the painted switch.
 */
#include "mine_setting_switch_row.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/constants/orvat_colors.h"

#include <QPainter>

namespace orvat {

namespace {
constexpr int kSavingMark = 12;
} // namespace

MineSettingSwitchRow::MineSettingSwitchRow(const QString &title, bool value,
                                           std::function<void(bool)> onChanged, QWidget *parent)
    : MineSettingRow(title, {.showChevron = false, .dense = true}, parent)
    , m_savingMark(new OrvatImageSpinner(OrvatColors::brand, kSavingMark, this))
{
    setObjectName(QStringLiteral("mine_setting_switch_row"));
    setCheckable(true);
    setChecked(value);
    // The switch is painted, not a widget, so the row stays the one control.
    reserveTrailingBox(MineCompactSwitch::boxSize(true));
    m_savingMark->setAccessibleName(QStringLiteral("保存中"));
    m_savingMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_savingMark->hide();
    setOnChanged(std::move(onChanged));
}

// Hides the base class's setValue, which takes the value text. The callback is not run, so an
// owner can answer a tap from here without a loop.
void MineSettingSwitchRow::setValue(bool value)
{
    setChecked(value);
    update();
}

void MineSettingSwitchRow::setOnChanged(std::function<void(bool)> onChanged)
{
    m_onChanged = std::move(onChanged);
    setRowEnabled(bool(m_onChanged));
    if (m_onChanged)
        setOnTap([this] {
            // A copy runs, because the callback may call setOnChanged() and replace m_onChanged
            // under itself.
            const std::function<void(bool)> changed = m_onChanged;
            changed(!isChecked());
        });
    else
        setOnTap({});
}

void MineSettingSwitchRow::setSaving(bool saving)
{
    m_saving = saving;
    m_savingMark->setVisible(saving);
    place();
}

void MineSettingSwitchRow::paintEvent(QPaintEvent *event)
{
    MineSettingRow::paintEvent(event);
    QPainter painter(this);
    // Painted after the base so that neither the surface nor the press tint covers the switch.
    MineCompactSwitch::paint(painter, trailingBox(), isChecked(), rowEnabled());
}

void MineSettingSwitchRow::resizeEvent(QResizeEvent *event)
{
    MineSettingRow::resizeEvent(event);
    place();
}

void MineSettingSwitchRow::place()
{
    const QRect box = trailingBox();
    // The mark reaches a little past the switch: with box.right() at 200 it starts at 192 and
    // covers 192 to 203.
    m_savingMark->setGeometry(box.right() - kSavingMark + 4, box.center().y() - kSavingMark / 2,
                              kSavingMark, kSavingMark);
    m_savingMark->raise();
}

} // namespace orvat
