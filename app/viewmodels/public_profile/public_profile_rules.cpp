/*
 * Stateless rules for the texts and the link of a public profile page. Each takes its input as
 * arguments, including the current time, and falls back step by step until something can be shown.
 * Errors arrive as an exception_ptr and are sorted by rethrowing them.
 */
#include "public_profile_rules.h"

#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"

namespace orvat {

namespace {

constexpr qsizetype kShortTextLength = 32;
constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

// Counted by code point, so a character outside the BMP is never cut in two.
QString shortened(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    // 32 code points are returned unchanged; 33 become the first 32 plus the ellipsis.
    if (points.size() <= kShortTextLength)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()),
                             kShortTextLength) +
           QStringLiteral("…");
}

} // namespace

QString publicProfileTimeLabel(const std::optional<QDateTime> &published, const QDateTime &now)
{
    if (!published || !published->isValid())
        return {};
    // Positive when the post lies in the past; a future time gives a negative number and falls
    // into the first case.
    const qint64 seconds = published->secsTo(now);
    if (seconds < kMinute)
        return QStringLiteral("刚刚");
    // Integer division rounds down, so 3599 seconds gives 59 minutes and 7199 seconds gives 1
    // hour.
    if (seconds < kHour)
        return QStringLiteral("%1分钟前").arg(seconds / kMinute);
    if (seconds < kDay)
        return QStringLiteral("%1小时前").arg(seconds / kHour);
    if (seconds < 7 * kDay)
        return QStringLiteral("%1天前").arg(seconds / kDay);
    // From exactly seven days on, the date is shown in the system's local zone, without a year.
    const QDate local = published->toLocalTime().date();
    return QStringLiteral("%1月%2日").arg(local.month()).arg(local.day());
}

QString publicProfilePostTitle(const FeedPost &post)
{
    const QString title = post.title.trimmed();
    if (!title.isEmpty())
        return title;
    const QString source = post.content.isEmpty() ? post.contentPreview : post.content;
    return shortened(source.trimmed());
}

QString publicProfilePostSummary(const FeedPost &post)
{
    const QString preview = post.contentPreview.trimmed();
    return preview.isEmpty() ? post.content.trimmed() : preview;
}

QString publicProfileErrorText(const std::exception_ptr &error)
{
    try {
        // A null pointer skips the rethrow, which would be undefined for it, and ends at the
        // general text.
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        // Code and message must both match exactly; the same code with another message gets the
        // general text.
        if (failure.code() == 40401 && failure.message() == QStringLiteral("资源不存在"))
            return QStringLiteral("网络正在加载请稍后");
        if (failure.code() == 40401 && failure.message() == QStringLiteral("当前为黑名单用户"))
            return QStringLiteral("当前为黑名单用户");
    } catch (...) {
        // Not a service answer: the general text below stands.
    }
    return QStringLiteral("用户资料加载失败");
}

QString publicProfileCreatorLocation(qint64 creatorId, qint64 userId, bool fromChat)
{
    return AppRoutes::creatorDetailPath(creatorId,
                                        fromChat ? std::optional(userId) : std::nullopt);
}

} // namespace orvat
