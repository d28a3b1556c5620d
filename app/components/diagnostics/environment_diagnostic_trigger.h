#pragma once

#include <QWidget>
#include <chrono>
#include <optional>

namespace orvat {

class HoverFocusRing;

// Wraps a row (the about row of the account settings) so that five taps
// within three seconds of the first switch the environment badge on. It is
// clickable like a button (Enter or Space while it has focus), with a soft
// highlight in a 12-radius rounded shape. Time is the app clock's monotonic
// time, so a wall-clock change never counts.
class EnvironmentDiagnosticTrigger : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTapsToEnable = 5;
    static constexpr std::chrono::milliseconds kWindow{3000};
    static constexpr qreal kCornerRadius = 12;

    // The trigger takes `child`.
    explicit EnvironmentDiagnosticTrigger(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    int tapCount() const { return m_count; }

    // One tap, as a click does.
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QWidget *m_child;
    int m_count = 0;
    std::optional<std::chrono::nanoseconds> m_stopwatchStart;
    HoverFocusRing *m_highlight;
    bool m_pressed = false;
};

} // namespace orvat
