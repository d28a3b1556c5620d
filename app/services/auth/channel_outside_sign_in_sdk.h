#pragma once

#include "framework/plugins/plugin_channel.h"
#include "outside_sign_in_sdk.h"

#include <QHash>

namespace orvat {

class BinaryMessenger;

// An outside sign-in SDK reached through its plug-in channel. This desktop
// build registers no such plug-in, so every call ends as a missing plug-in:
// registering fails and no app counts as installed. Nothing answers, so
// listeners never hear a response.
class ChannelOutsideSignInSdk final : public OutsideSignInSdk
{
public:
    static QString weixinChannel() { return QStringLiteral("orvat/wechat"); }
    static QString douyinChannel() { return QStringLiteral("orvat/douyin"); }

    ChannelOutsideSignInSdk(BinaryMessenger *messenger, QString channel);

    QCoro::Task<bool> registerApp(QString identifier) override;
    QCoro::Task<bool> isInstalled() override;
    QCoro::Task<bool> requestAuthorization(QString scope, QString state) override;
    int addListener(Listener listener) override;
    void removeListener(int id) override;

private:
    PluginChannel m_channel;
    QHash<int, Listener> m_listeners;
    int m_nextListener = 1;
};

} // namespace orvat
