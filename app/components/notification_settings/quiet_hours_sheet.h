#pragma once

#include "app/models/notification/push_preference.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QPushButton;

namespace orvat {

class OrvatOverlaySurface;
class QuietModeOption;

// What the quiet-hours sheet closes with: the minutes only for `scheduled`.
struct QuietHoursSelection
{
    PushQuietMode mode = PushQuietMode::disabled;
    std::optional<int> startMinute;
    std::optional<int> endMinute;

    friend bool operator==(const QuietHoursSelection &, const QuietHoursSelection &) = default;
};

// The content of the quiet-hours sheet ("免打扰时段"): the modes as radio
// rows, the two times of a custom period, "取消" and "确认". It keeps its
// own choice until confirmed; "确认" closes the sheet only while the sheet is
// the top entry of its overlay, so it does nothing while the time picker is
// open above it.
class QuietHoursSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int defaultStartMinute = 23 * 60;
    static constexpr int defaultEndMinute = 8 * 60;

    explicit QuietHoursSheet(const PushPreference &current, QWidget *parent = nullptr);

    PushQuietMode mode() const { return m_mode; }
    int startMinute() const { return m_start; }
    int endMinute() const { return m_end; }
    bool pickerOpen() const { return m_pickerOpen; }

    void selectMode(PushQuietMode mode);
    // Opens the time picker for the start (or end) time, unless one is open.
    void pickTime(bool start);
    void confirm();

    QAbstractButton *option(PushQuietMode mode) const;
    QPushButton *startButton() const { return m_startButton; }
    QPushButton *endButton() const { return m_endButton; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *confirmButton() const { return m_confirm; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    static QCoro::Task<> runPicker(QPointer<QuietHoursSheet> self, bool start);
    void refresh();
    // The sheet around this content; null outside one.
    OrvatOverlaySurface *surface() const;
    // Presented, not closing, and nothing of its overlay above it.
    bool isTopEntry() const;

    PushQuietMode m_mode;
    int m_start;
    int m_end;
    bool m_offered; // "关闭免打扰" is offered only when quiet hours are on
    bool m_pickerOpen = false;

    QuietModeOption *m_allDay = nullptr;
    QuietModeOption *m_scheduled = nullptr;
    QuietModeOption *m_disabled = nullptr;
    QWidget *m_times = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_endButton = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
};

// Shows the sheet for `current` over `context`'s window, guarded against a
// second modal. Nothing when cancelled, dismissed (Esc, the barrier) or
// swallowed by the guard.
QCoro::Task<std::optional<QuietHoursSelection>> showQuietHoursSheet(QPointer<QWidget> context,
                                                                   PushPreference current);

} // namespace orvat
