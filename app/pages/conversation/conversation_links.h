#pragma once

#include "app/models/im/im_message.h"
#include "app/services/chat/chat_link_opener.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class QWidget;

namespace orvat {

class ActionGuard;
class Clock;
class ProviderContainer;

// Opening and copying the links of one open chat: links in texts, share and
// web cards, and the menu's "打开链接" / "复制链接". A service link opens its
// page in the app (a share link resolved to its post, creator or community
// first, sign-in when signed out); any other leaves for the browser, asking
// first unless it is on an official host. Each of the two actions drops a
// repeat within 500 ms of the last one accepted, or while one runs.
class ConversationLinks : public QObject
{
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString &location)>;

    ConversationLinks(ProviderContainer &container, QWidget *page);
    ~ConversationLinks() override;

    void open(const QUrl &url);
    // The same for a link of `message`, whose own share card may name the page.
    void openFrom(const ImMessagePtr &message, const QUrl &url);
    void copy(const QUrl &url);

    // Where a location is pushed; the page's router by default.
    void setNavigate(Navigate navigate) { m_navigate = std::move(navigate); }
    // Whether the page is the route on top; shown and on top by default.
    void setRouteCurrent(std::function<bool()> current) { m_routeCurrent = std::move(current); }
    // Closes the message menu before a link opens.
    void setCloseMenu(std::function<void()> close) { m_closeMenu = std::move(close); }

signals:
    void toast(const QString &text);

private:
    struct Scope
    {
        QString userId;
        qint64 generation = 0;
        bool authenticated = false;
        friend bool operator==(const Scope &, const Scope &) = default;
    };
    Scope scope() const;
    bool stillActive(const Scope &start) const;
    bool routeCurrent() const;
    void navigate(const QString &location);

    static QCoro::Task<> runOpen(QPointer<ConversationLinks> self, QUrl url, ImMessagePtr message);
    static QCoro::Task<> runCopy(QPointer<ConversationLinks> self, QString address);

    ProviderContainer &m_container;
    QPointer<QWidget> m_page;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<ActionGuard> m_openGuard;
    std::unique_ptr<ActionGuard> m_copyGuard;
    Navigate m_navigate;
    std::function<bool()> m_routeCurrent;
    std::function<void()> m_closeMenu;
};

} // namespace orvat
