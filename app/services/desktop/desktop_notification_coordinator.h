#pragma once

#include "app/api/im/im_chat_client.h"
#include "desktop_notification_navigation.h"
#include "desktop_notification_service.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QStringList>
#include <memory>
#include <optional>

namespace orvat {

class MessageAlertDiagnostics;

// Decides which incoming chat messages raise a desktop notification (someone
// else's, not in the conversation open in the foreground, once per message,
// within the incoming-message alert rules of the alert sounds) and where a
// click leads. Clicks go through one
// pending slot and one running navigation, so a burst of clicks leads to one
// navigation, for the latest click; a click of another account, session or
// process does nothing.
class DesktopNotificationCoordinator
    : public std::enable_shared_from_this<DesktopNotificationCoordinator>
{
public:
    static constexpr int NotifiedLimit = 200;

    explicit DesktopNotificationCoordinator(Ref ref);

    void start();
    void dispose();

private:
    bool matches(const DesktopNotificationPayload &payload) const;
    bool isCurrentConversation(const ImConversationKey &key) const;
    void onEvent(const ImEvent &event);
    void onClick(const DesktopNotificationPayload &payload);
    void onSessionChanged();
    void scheduleDrain();
    // Remembers the identity; false when it was already notified.
    bool remember(const QString &identity);

    static QCoro::Task<> notify(std::shared_ptr<DesktopNotificationCoordinator> self,
                                ImMessagePtr message);
    static QCoro::Task<> drain(std::shared_ptr<DesktopNotificationCoordinator> self);
    static QCoro::Task<> open(std::shared_ptr<DesktopNotificationCoordinator> self,
                              DesktopNotificationPayload payload);

    Ref m_ref;
    std::shared_ptr<FlutterDesktopNotificationService> m_service;
    std::shared_ptr<ImChatClient> m_client;
    std::shared_ptr<MessageAlertDiagnostics> m_diagnostics;
    std::shared_ptr<DesktopNotificationNavigationHandler> m_navigation;
    std::shared_ptr<DesktopSocialNavigation> m_socialNavigation;
    std::shared_ptr<DesktopShellNavigator> m_navigator;
    StreamSubscription m_events;
    StreamSubscription m_clicks;
    std::optional<DesktopNotificationPayload> m_pendingClick;
    std::optional<SharedTask<void>> m_navigationRun;
    QStringList m_notifiedOrder;
    QHash<QString, bool> m_notified;
    bool m_drainScheduled = false;
    bool m_disposed = false;
};

std::shared_ptr<DesktopNotificationCoordinator> makeDesktopNotificationCoordinator(Ref &ref);
inline const Provider<std::shared_ptr<DesktopNotificationCoordinator>>
    desktopNotificationCoordinatorProvider(makeDesktopNotificationCoordinator);

} // namespace orvat
