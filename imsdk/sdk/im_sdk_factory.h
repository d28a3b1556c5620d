#pragma once

#include <QString>
#include <QUrl>
#include <memory>

namespace orvat {

class Clock;
class ImSimService;
class V2TIMManager;

// One SDK instance (one device) on the simulated service in this process; its
// calls are scripted and logged by service.script(). For tests.
std::unique_ptr<V2TIMManager>
createInProcessImSdk(ImSimService &service, Clock &clock,
                     const QString &deviceLabel = QStringLiteral("device"));

// One SDK instance that reaches the service over its local WebSocket
// (ImSimWebSocketHost::url()). For the running app.
std::unique_ptr<V2TIMManager> createWebSocketImSdk(const QUrl &url, Clock &clock);

} // namespace orvat
