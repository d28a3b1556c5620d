#pragma once

#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

namespace orvat {

class Clock;
class OrvatToastMessage;

// Wraps the routed pages and tells the user, over whatever page shows, that
// the account was signed in on another device: a warning toast for three
// seconds, or until the user signs in again when the chat stopped after
// repeated kick-outs. It shows only while the application is in the foreground, so a
// kick-out in the background is shown on return, and only while the session
// is signed out or still of the generation that was kicked out, so signing in
// again withdraws it. Other toasts are held back while it shows.
class SessionKickedOutNotice : public QWidget
{
    Q_OBJECT
public:
    static QString text() { return QStringLiteral("您的账号已在其他设备登录，请重新登录"); }
    static constexpr std::chrono::milliseconds duration{3'000};
    // When the IM connection stopped after repeated kick-outs the notice
    // stays; this long it waits before it is put up again.
    static constexpr std::chrono::milliseconds lastingDuration{std::chrono::hours(24)};

    explicit SessionKickedOutNotice(QWidget *child, QWidget *parent = nullptr);
    ~SessionKickedOutNotice() override;

    QWidget *child() const { return m_child; }
    // The notice on screen, or null.
    OrvatToastMessage *notice() const { return m_toast; }
    bool isForeground() const { return m_foreground; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void followLifecycle();
    void showNotice(qint64 value, bool lasting);
    void hideNotice();
    void dismissed(qint64 value);

    ProviderWatcher m_watcher;
    QPointer<QWidget> m_child;
    QPointer<OrvatToastMessage> m_toast;
    std::optional<qint64> m_shownValue;
    bool m_lasting = false;
    std::shared_ptr<Clock> m_clock;
    bool m_foreground = true;
    bool m_followingLifecycle = false;
};

} // namespace orvat
