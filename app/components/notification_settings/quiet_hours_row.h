#pragma once

#include "app/components/mine/mine_setting_row.h"

namespace orvat {

// "免打扰时段": a dense row whose value ("notification-quiet-hours-value") is
// one line cut with an ellipsis and readable whole in its tooltip. While
// loading it shows the row's progress mark and takes no tap.
class QuietHoursRow : public MineSettingRow
{
    Q_OBJECT
public:
    explicit QuietHoursRow(QWidget *parent = nullptr);

    QString valueText() const;
    // The value as drawn now (cut when it does not fit).
    QString shownValueText() const;
    void setValueText(const QString &text);
    // A tap only while `onTap` is given; `loading` shows the progress mark.
    void setState(const QString &text, bool loading, std::function<void()> onTap);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class ValueText;

    void describe();

    ValueText *m_valueText;
};

} // namespace orvat
