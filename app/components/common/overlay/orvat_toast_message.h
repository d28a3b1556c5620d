#pragma once

#include "framework/async/timer_handle.h"
#include "orvat_toast_type.h"

#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

class QLabel;

namespace orvat {

class Clock;

// The toast itself ("orvat-toast"): a dark rounded box with a status mark and
// the message in white, wrapping as needed. It ignores the mouse and never
// takes focus. The first time it is shown it announces its message to
// assistive technology and starts its one timer; when the timer fires it calls
// `onDismiss`. Destroying it cancels the timer.
class OrvatToastMessage : public QWidget
{
    Q_OBJECT
public:
    // At most this much narrower than the area it is shown in.
    static constexpr int horizontalInset = 24;

    OrvatToastMessage(const QString &message, OrvatToastType type,
                      std::chrono::milliseconds duration, Clock &clock,
                      std::function<void()> onDismiss, QWidget *parent = nullptr);
    ~OrvatToastMessage() override;

    QString message() const;
    OrvatToastType type() const { return m_type; }
    std::chrono::milliseconds duration() const { return m_duration; }

    // The dark box within the widget; the rest is room for its shadow.
    QRect boxRect() const;
    // The widget's rectangle centred in `area`, its box no wider than the area
    // less the side insets.
    QRect placeIn(const QRect &area) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class Mark;

    QMargins shadowMargins() const;
    int textWidthFor(int widgetWidth) const;
    void relayout();

    OrvatToastType m_type;
    std::chrono::milliseconds m_duration;
    Clock &m_clock;
    std::function<void()> m_onDismiss;
    TimerHandle m_timer;
    bool m_started = false;
    QLabel *m_label;
    Mark *m_mark;
    struct Paint;
    std::unique_ptr<Paint> m_paint;
};

} // namespace orvat
