#pragma once

#include <QWidget>

class QKeyEvent;
#include <functional>

namespace orvat {

class AppLifecycle;

// Wraps a page or sheet of bookmark groups: Escape inside it runs `onBack`,
// and the application coming back to the foreground runs `onResume` (the
// pages pass the controller's reload, as the groups may have changed
// elsewhere meanwhile).
class BookmarkKeyboardBack : public QWidget
{
    Q_OBJECT
public:
    // Takes `child`. Without a lifecycle (some tests) only the window becoming
    // active again counts as a resume.
    BookmarkKeyboardBack(QWidget *child, std::function<void()> onBack,
                         std::function<void()> onResume = {}, AppLifecycle *lifecycle = nullptr,
                         QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    QWidget *m_child;
    std::function<void()> m_onBack;
    std::function<void()> m_onResume;
    bool m_followsLifecycle = false;
    bool m_windowWasInactive = false;
};

} // namespace orvat
