/*
 * Turns an activity reply into an ActivityDetail and shortens its date texts for display. Ids and
 * the shape of the lists are strict and end in a FormatException, while sort orders, flags and
 * rule entries fall back to a default or are skipped. ActivityDetail::fromJson decodes and sorts
 * the topics first, then picks the participation topic from that order. The result is built in a
 * local value, so a failure hands the caller nothing half filled.
 */
#include "activity_detail.h"

#include "app/core/json/api_decoders.h"
#include "app/models/feed/feed_json_readers.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace orvat {

namespace {

using feedjson::member;

QString text(const Json &object, const char *key)
{
    return feedjson::readText(member(object, key));
}

// Decimal only: the lenient integer reader would also take "0x1f".
qint64 requiredId(const Json &object)
{
    const Json *value = member(object, "id");
    // The null test comes first and short-circuits, so value is dereferenced only after a number
    // was read from it. The "x" test ignores case, so "0X1F" fails too.
    const std::optional<qint64> id = feedjson::readNullableInt(value);
    if (!id || (value->is_string() && feedjson::readText(value).contains(QLatin1Char('x'),
                                                                          Qt::CaseInsensitive)))
        throw FormatException(QStringLiteral("活动数据缺少有效的 id"));
    return *id;
}

// Absent and null read as an empty list; any other non-list fails.
const Json &listOrEmpty(const Json &object, const char *key)
{
    // Static because a reference is returned: a local array would be gone by then. The other
    // return points into the caller's object, which must outlive the loop over it.
    static const Json empty = Json::array();
    const Json *value = member(object, key);
    if (!value || value->is_null())
        return empty;
    if (!value->is_array())
        throw FormatException(QStringLiteral("活动数据的 %1 必须是列表").arg(QLatin1String(key)));
    return *value;
}

// A whole number past 64 bits keeps its side, the last or the first place,
// rather than reading 0: order 0 would also make it the participation topic.
qint64 sortOrderOf(const Json *value)
{
    // A value the reader can take as 64 bits wins; the branches below see only what it left
    // unread.
    if (const std::optional<qint64> order = feedjson::readNullableInt(value))
        return *order;
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    constexpr qint64 smallest = std::numeric_limits<qint64>::min();
    if (value && value->is_number_unsigned())
        return largest; // only one past the signed range is left unread
    if (value && value->is_number_float()) {
        const double number = value->get<double>();
        // 0x1p63 is 2^63, one past the largest qint64, so 1e19 becomes the largest value and -1e19
        // the smallest. Infinity equals its own truncation, hence the separate finite test.
        if (std::isfinite(number) && std::trunc(number) == number && std::abs(number) >= 0x1p63)
            return number > 0 ? largest : smallest;
    }
    if (value && value->is_string()) {
        // Only sign and digits count: "-99999999999999999999" sorts first, the same digits without
        // the minus last.
        static const QRegularExpression whole(QStringLiteral("^\\s*([+-]?)\\d+\\s*$"));
        const QRegularExpressionMatch match = whole.match(feedjson::readText(value));
        if (match.hasMatch())
            return match.captured(1) == QLatin1String("-") ? smallest : largest;
    }
    return 0;
}

} // namespace

ActivityTopic ActivityTopic::fromJson(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    ActivityTopic topic;
    topic.id = requiredId(object);
    topic.name = text(object, "name");
    topic.sortOrder = sortOrderOf(member(object, "sort_order"));
    // The struct's initial role, "participation", is handed in as the fallback.
    topic.role = feedjson::readText(member(object, "role"), topic.role);
    return topic;
}

ActivityDetail ActivityDetail::fromJson(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    ActivityDetail detail;

    QList<ActivityTopic> topics;
    for (const Json &element : listOrEmpty(object, "topics"))
        topics.append(ActivityTopic::fromJson(element));
    // Stability also matters for clamped orders: two topics past the 64-bit range compare equal
    // and must stay in reply order.
    std::stable_sort(topics.begin(), topics.end(),
                     [](const ActivityTopic &a, const ActivityTopic &b) {
                         return a.sortOrder < b.sortOrder;
                     });
    // An absent single topic is passed on as JSON null, which the object check rejects. Past this
    // block the list therefore has at least one entry, which topics.first() below relies on.
    if (topics.isEmpty()) {
        const Json *single = member(object, "participation_topic");
        topics.append(ActivityTopic::fromJson(single ? *single : Json()));
    }
    // The first match in sorted order wins, not the best one: with orders 0 and 3, where only the
    // latter has the role "participation", the topic at 0 is taken. It is copied out here, before
    // the list is moved into detail.
    const auto qualifying =
        std::find_if(topics.cbegin(), topics.cend(), [](const ActivityTopic &topic) {
            return topic.role == QLatin1String("participation") || topic.sortOrder == 0;
        });
    detail.participationTopic = qualifying != topics.cend() ? *qualifying : topics.first();

    detail.id = requiredId(object);
    detail.title = text(object, "title");
    detail.summary = text(object, "summary");
    detail.content = text(object, "content");
    detail.coverUrl = text(object, "cover_url");
    detail.startsAt = text(object, "starts_at");
    detail.endsAt = text(object, "ends_at");
    detail.topics = std::move(topics);

    for (const Json &rule : listOrEmpty(object, "rules")) {
        // Unlike a topic, a rule that is no object is skipped, and so is one with empty content:
        // [{"content":"A"}, "B", {"content":""}] gives just "A".
        if (!rule.is_object())
            continue;
        const QString content = text(rule, "content");
        if (!content.isEmpty())
            detail.rules.append(content);
    }

    const Json *can = member(object, "can_participate");
    // Only a JSON true lets the viewer in; 1, "true", null and a missing key all read as false.
    detail.canParticipate = can && can->is_boolean() && can->get<bool>();
    detail.currentEntryPostId = feedjson::readNullableInt(member(object, "current_entry_post_id"));
    const Json *reason = member(object, "participation_block_reason");
    if (reason && !reason->is_null())
        detail.participationBlockReason = feedjson::readText(reason);
    return detail;
}

QString activityDateLabel(const QString &text)
{
    if (text.size() < 10)
        return text;
    // left() returns a copy, so the caller's text keeps its dashes. Nothing checks that the ten
    // characters form a date.
    return text.left(10).replace(QLatin1Char('-'), QLatin1Char('.'));
}

} // namespace orvat
