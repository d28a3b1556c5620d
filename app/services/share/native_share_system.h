#pragma once

#include "framework/plugins/plugin_channel.h"
#include "share_system.h"

#include <QVariant>

namespace orvat {

class BinaryMessenger;

// The open-platform registrations of a build.
struct NativeShareSystemKeys
{
    QString wechatAppId;
    QString douyinClientKey;

    // This desktop build is registered with neither platform.
    static NativeShareSystemKeys current();
};

// The share channels as this desktop build has them: no WeChat SDK, so every
// WeChat share fails with "当前平台不支持原生微信分享，请保存图片后手动分享"; Douyin
// through the method channel "com.brelmoxa.sorv/douyin_share", which has no
// native side here, so its calls meet the engine's missing-plug-in error and
// pass it on unchanged.
class NativeShareSystem final : public ShareSystem
{
public:
    static constexpr char douyinChannel[] = "com.brelmoxa.sorv/douyin_share";

    NativeShareSystem(BinaryMessenger *messenger, NativeShareSystemKeys keys);

    QCoro::Task<> shareLink(SharePlatform platform, QString url, QString title, QString description,
                            QString thumbnailUrl) override;
    // Empty bytes fail with "海报图片为空"; Moments on another platform than
    // WeChat with "朋友圈仅支持微信图片分享", both before any channel is called.
    QCoro::Task<> sharePng(QByteArray png, QString state, SharePlatform platform,
                           WechatShareTarget target) override;

    // The Douyin channel's error codes as the user reads them.
    static QString douyinFailureText(const QString &code);

private:
    PluginChannel m_douyin;
    NativeShareSystemKeys m_keys;
};

} // namespace orvat
