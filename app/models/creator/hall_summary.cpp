/*
 * Reads one creator's hall item into a summary made of two independent halves, and words the age
 * of a post. The sign-in half yields a label and how long it may show; the activity half yields
 * post counts and the latest post. A malformed half is dropped without harming the other, so
 * parsing always gives a summary. The helpers test JSON types themselves instead of converting
 * texts.
 */
#include "hall_summary.h"

#include "creator_json_readers.h"

#include <cmath>

namespace orvat {

namespace {

using std::chrono::microseconds;

// A JSON number, integer or fractional; a text holding one is not.
std::optional<double> number(const Json &object, const char *key)
{
    const Json *value = creatorjson::field(object, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

// The result lies between 0 and 60 seconds. Zero stands for every unusable input: missing, not a
// number, not finite, zero or negative.
microseconds validityOf(const Json *seconds)
{
    if (!seconds || !seconds->is_number())
        return microseconds(0);
    const double value = seconds->get<double>();
    if (!std::isfinite(value) || value <= 0)
        return microseconds(0);
    // Clamped before converting, so a huge value cannot overflow.
    const double clamped = std::min(value, 60.0);
    // Rounds down to whole microseconds, so the label never outlives its validity: 12.3456789
    // gives 12345678 and 300 gives 60000000. A positive value below one microsecond becomes 0 and
    // so hides the label.
    return microseconds(static_cast<qint64>(std::floor(clamped * 1'000'000.0)));
}

std::optional<QString> labelOf(const Json *bucket)
{
    if (!bucket || !bucket->is_string())
        return std::nullopt;
    const std::string &text = bucket->get_ref<const std::string &>();
    if (text == "within_15m")
        return QStringLiteral("15分钟内登录");
    if (text == "within_30m")
        return QStringLiteral("30分钟内登录");
    // An unknown bucket gives no label, though the caller keeps the validity it has read. A
    // positive validFor therefore does not prove that a label exists.
    return std::nullopt;
}

bool isKnownPostState(const QString &state)
{
    return state == QLatin1String("available") || state == QLatin1String("none") ||
           state == QLatin1String("unavailable");
}

// Both counts and a known state are needed, or the whole activity is absent. The publishing time
// and latest post are optional extras whose absence does not discard the rest.
std::optional<HallActivity> activityOf(const Json &item)
{
    const Json *activity = creatorjson::field(item, "activity");
    if (!activity || !activity->is_object())
        return std::nullopt;
    const auto posts7d = number(*activity, "published_posts_7d");
    const auto posts30d = number(*activity, "published_posts_30d");
    // NaN compares false with everything, so it fails here too.
    if (!posts7d || !posts30d || !(*posts7d >= 0) || !(*posts30d >= 0) ||
        !std::isfinite(*posts7d) || !std::isfinite(*posts30d))
        return std::nullopt;
    const Json *stateValue = creatorjson::field(*activity, "latest_post_state");
    if (!stateValue || !stateValue->is_string())
        return std::nullopt;
    const QString state = QString::fromStdString(stateValue->get<std::string>());
    if (!isKnownPostState(state))
        return std::nullopt;

    HallActivity out;
    // Counts beyond qint64 are clamped rather than overflowing the cast.
    constexpr double kLimit = 9.0e18;
    // A fractional count is cut, 3.9 to 3. The limit of 9.0e18 lies below the qint64 maximum of
    // about 9.22e18, so the cast stays in range.
    out.publishedPosts7d = static_cast<qint64>(std::trunc(std::min(*posts7d, kLimit)));
    out.publishedPosts30d = static_cast<qint64>(std::trunc(std::min(*posts30d, kLimit)));
    out.lastPublishedAt = creatorjson::dateTime(*activity, "last_published_at");
    out.latestPostState = state;
    const Json *latest = creatorjson::field(*activity, "latest_post");
    // A post sent along with "none" or "unavailable" is ignored, which keeps the id and title
    // empty for those states.
    if (latest && latest->is_object() && state == QLatin1String("available")) {
        out.latestPostId = creatorjson::nullableInteger(*latest, "id");
        out.latestPostTitle = creatorjson::textOrNull(*latest, "title");
    }
    return out;
}

} // namespace

HallSummary HallSummary::withoutLabel() const
{
    // Starts from a default summary, so validFor returns to zero together with the label. A field
    // added to HallSummary is lost here unless it is copied too.
    HallSummary copy;
    copy.creatorId = creatorId;
    copy.activity = activity;
    return copy;
}

HallSummary HallSummary::fromJson(const Json &item)
{
    HallSummary out;
    const Json *login = creatorjson::field(item, "recent_login");
    if (login && login->is_object()) {
        out.validFor = validityOf(creatorjson::field(*login, "valid_for_seconds"));
        // Without a positive validity the bucket is not even looked at, which upholds the rule
        // that a label has time left to show.
        if (out.validFor > microseconds(0))
            out.recentLoginLabel = labelOf(creatorjson::field(*login, "bucket"));
    }
    out.activity = activityOf(item);
    // An absent or unreadable id becomes 0, so callers matching summaries to creators have to
    // expect that value.
    out.creatorId = creatorjson::nullableInteger(item, "creator_id").value_or(0);
    return out;
}

std::optional<QString> hallPublishedLabel(const QDateTime &publishedAt, const QDateTime &now)
{
    const qint64 elapsed = publishedAt.msecsTo(now);
    // Checked before the units, since a negative span is also below one minute and would read as
    // "刚刚".
    if (elapsed < 0)
        return std::nullopt;
    constexpr qint64 minute = 60'000;
    constexpr qint64 hour = 60 * minute;
    constexpr qint64 day = 24 * hour;
    if (elapsed < minute)
        return QStringLiteral("刚刚");
    // Each unit starts exactly at its boundary and drops the remainder: 59999 ms is "刚刚", 60000 ms
    // is "1分钟前", 90 minutes is "1小时前" and 47 hours is "1天前". Days have no upper limit.
    if (elapsed < hour)
        return QString::number(elapsed / minute) + QStringLiteral("分钟前");
    if (elapsed < day)
        return QString::number(elapsed / hour) + QStringLiteral("小时前");
    return QString::number(elapsed / day) + QStringLiteral("天前");
}

} // namespace orvat
