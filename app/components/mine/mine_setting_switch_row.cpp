#include "mine_setting_switch_row.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/constants/orvat_colors.h"
#include "app/core/widgets/accessible_button.h"

#include <QPainter>

namespace orvat {

namespace {
constexpr qreal kScale = 0.74;
constexpr QSizeF kTrack{52, 32};
constexpr int kSavingMark = 12;
} // namespace

MineCompactSwitch::MineCompactSwitch(bool value, bool compact, std::function<void(bool)> onChanged,
                                     QWidget *parent)
    : QAbstractButton(parent)
    , m_compact(compact)
{
    installAccessibleButtons();
    setObjectName(QStringLiteral("mine_compact_switch"));
    setCheckable(true);
    setChecked(value);
    setFixedSize(boxSize(compact));
    setOnChanged(std::move(onChanged));
    connect(this, &QAbstractButton::clicked, this, [this] {
        const std::function<void(bool)> changed = m_onChanged;
        if (changed)
            changed(!isChecked());
    });
}

void MineCompactSwitch::setValue(bool value)
{
    setChecked(value);
    update();
}

void MineCompactSwitch::setOnChanged(std::function<void(bool)> onChanged)
{
    m_onChanged = std::move(onChanged);
    setEnabled(bool(m_onChanged));
}

void MineCompactSwitch::paint(QPainter &painter, const QRectF &box, bool value, bool enabled)
{
    const QSizeF track = kTrack * kScale;
    const QRectF bar(box.center() - QPointF(track.width() / 2, track.height() / 2), track);
    QColor fill = value ? OrvatColors::brand : QColor(0xE4, 0xE6, 0xE3);
    if (!enabled)
        fill = OrvatColors::withOpacity(fill, 0.45);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    const qreal inset = 2.5 * kScale;
    const qreal knob = bar.height() - 2 * inset;
    const qreal x = value ? bar.right() - inset - knob : bar.left() + inset;
    painter.setBrush(enabled ? QColor(Qt::white) : QColor(0xF6, 0xF6, 0xF4));
    painter.drawEllipse(QRectF(x, bar.top() + inset, knob, knob));
    painter.restore();
}

void MineCompactSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), isChecked(), isEnabled());
}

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
    m_savingMark->setGeometry(box.right() - kSavingMark + 4, box.center().y() - kSavingMark / 2,
                              kSavingMark, kSavingMark);
    m_savingMark->raise();
}

} // namespace orvat
