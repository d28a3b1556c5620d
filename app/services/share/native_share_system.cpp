/*
 * Carries shares to the platform channels, of which only Douyin images have a path to one; WeChat
 * shares end in an exception. An image share is checked first, then its bytes and state go with
 * the client key over the method channel, and the answer must be a plain true. Error codes from
 * the channel become texts for the user, while a missing plug-in or method passes through
 * unchanged.
 */
#include "native_share_system.h"

#include "framework/plugins/platform_exception.h"

#include <QVariantMap>

namespace orvat {

namespace {
const QString kWechatUnsupported =
    QStringLiteral("当前平台不支持原生微信分享，请保存图片后手动分享");
// Used both when the key is blank here and when the channel itself answers that it is not set up.
const QString kDouyinNotConfigured = QStringLiteral("抖音分享尚未完成配置");

// No WeChat SDK is part of this build.
[[noreturn]] void ensureWechatReady()
{
    throw ShareSystemException(kWechatUnsupported);
}

// A missing plug-in or an unknown method is no answer of Douyin's: it goes
// on unchanged. Everything Douyin's side answers maps by its code.
QCoro::Task<QVariant> invokeDouyin(PluginChannel channel, QString clientKey, QString method,
                                   QVariantMap arguments)
{
    const QString key = clientKey.trimmed();
    if (key.isEmpty())
        throw ShareSystemException(kDouyinNotConfigured);
    // Added last, so it replaces any clientKey entry the caller may have put in.
    arguments.insert(QStringLiteral("clientKey"), key);
    std::optional<QString> failure;
    try {
        co_return co_await channel.call(method, arguments);
    } catch (const PluginUnavailableException &e) {
        if (e.reason() != PluginUnavailableException::Reason::ServiceUnavailable)
            throw;
        failure = NativeShareSystem::douyinFailureText(e.code());
    } catch (const PlatformException &e) {
        failure = NativeShareSystem::douyinFailureText(e.code());
    }
    // The text is always set here: the call either returned, or a handler rethrew or filled it in.
    throw ShareSystemException(*failure);
}

QCoro::Task<> shareDouyinImage(PluginChannel channel, QString clientKey, QByteArray png,
                               QString state)
{
    if (clientKey.trimmed().isEmpty())
        throw ShareSystemException(kDouyinNotConfigured);
    QVariantMap arguments;
    arguments.insert(QStringLiteral("bytes"), png);
    arguments.insert(QStringLiteral("state"), state);
    const QVariant accepted = co_await invokeDouyin(std::move(channel), std::move(clientKey),
                                                    QStringLiteral("shareImage"), arguments);
    // Strict on the type: an empty answer, the number 1 or the text "true" all count as a refusal.
    if (accepted.typeId() != QMetaType::Bool || !accepted.toBool())
        throw ShareSystemException(QStringLiteral("当前抖音版本不支持此分享"));
}
} // namespace

// what() gives a fixed English text; the words for the user are only in message().
ShareSystemException::ShareSystemException(QString message)
    : std::runtime_error("share system failure")
    , m_message(std::move(message))
{}

NativeShareSystemKeys NativeShareSystemKeys::current()
{
    // Both keys stay empty, so with these a Douyin share stops at the key check before the channel
    // is called.
    return {};
}

NativeShareSystem::NativeShareSystem(BinaryMessenger *messenger, NativeShareSystemKeys keys)
    : m_douyin(messenger, QString::fromLatin1(douyinChannel))
    , m_keys(std::move(keys))
{}

QString NativeShareSystem::douyinFailureText(const QString &code)
{
    if (code == QLatin1String("douyin_not_installed") ||
        code == QLatin1String("douyin_unavailable"))
        return QStringLiteral("请先安装抖音");
    if (code == QLatin1String("douyin_photo_denied"))
        return QStringLiteral("请在系统设置中允许添加照片");
    if (code == QLatin1String("douyin_not_configured") ||
        code == QLatin1String("douyin_init_failed"))
        return kDouyinNotConfigured;
    if (code == QLatin1String("douyin_invalid_link") ||
        code == QLatin1String("douyin_invalid_image"))
        return QStringLiteral("分享内容无效");
    // Codes not listed above, an empty one included, end here.
    return QStringLiteral("抖音分享失败，请稍后重试");
}

QCoro::Task<> NativeShareSystem::shareLink(SharePlatform, QString, QString, QString, QString)
{
    ensureWechatReady();
    // Never reached, but it makes this a coroutine: the exception is kept in the task and appears
    // when the caller awaits it, not at the call.
    co_return;
}

QCoro::Task<> NativeShareSystem::sharePng(QByteArray png, QString state, SharePlatform platform,
                                          WechatShareTarget target)
{
    if (png.isEmpty())
        throw ShareSystemException(QStringLiteral("海报图片为空"));
    if (target == WechatShareTarget::moments && platform != SharePlatform::wechat)
        throw ShareSystemException(QStringLiteral("朋友圈仅支持微信图片分享"));
    if (platform == SharePlatform::douyin) {
        co_await shareDouyinImage(m_douyin, m_keys.douyinClientKey, std::move(png),
                                  std::move(state));
        co_return;
    }
    // Only WeChat is left here, for friends as well as moments, and this throws.
    ensureWechatReady();
}

} // namespace orvat
