#pragma once

#include "mine_compact_switch.h"
#include "mine_setting_row.h"

#include <QAbstractButton>
#include <functional>

namespace orvat {

// A dense settings row whose trailing side is a compact switch. The whole row
// is the one control: a tap anywhere reports the negated value, the keyboard
// and assistive technology see one toggle with the value as its state, and
// it is disabled without `onChanged`. While `saving`, a small progress mark
// sits at the switch's end; the switch stays visible.
class MineSettingSwitchRow : public MineSettingRow
{
    Q_OBJECT
public:
    MineSettingSwitchRow(const QString &title, bool value, std::function<void(bool)> onChanged = {},
                         QWidget *parent = nullptr);

    bool value() const { return isChecked(); }
    void setValue(bool value);
    void setOnChanged(std::function<void(bool)> onChanged);
    void setSaving(bool saving);
    bool saving() const { return m_saving; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void nextCheckState() override {}

private:
    void place();

    std::function<void(bool)> m_onChanged;
    bool m_saving = false;
    OrvatImageSpinner *m_savingMark;
};

} // namespace orvat
