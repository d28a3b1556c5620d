#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace orvat {

enum class SharePlatform { wechat, douyin };

enum class WechatShareTarget {
    friends, // a WeChat chat (the SDK's session scene)
    moments, // the WeChat timeline
};

// A share channel's failure; `message` is shown to the user as it stands.
class ShareSystemException : public std::runtime_error
{
public:
    explicit ShareSystemException(QString message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The platform share channels. Both calls complete without a value on
// success and fail with ShareSystemException, or pass a channel's own error on
// where the implementation says so.
class ShareSystem
{
public:
    virtual ~ShareSystem() = default;

    // A web-page card.
    virtual QCoro::Task<> shareLink(SharePlatform platform, QString url, QString title,
                                    QString description, QString thumbnailUrl) = 0;
    // A PNG image.
    virtual QCoro::Task<> sharePng(QByteArray png, QString state, SharePlatform platform,
                                   WechatShareTarget target) = 0;
};

} // namespace orvat
