/*
 * Reads pages of social events from JSON and maps an event's destination to a route. A page parses
 * its items one by one, and each event must have a positive sequence and a listed type, or the
 * exception ends the whole page. Sequences stay decimal text throughout, put into one canonical
 * spelling so that they can be compared at any length. Routing is lenient instead: whatever it
 * can't place leads to Messages.
 */
#include "desktop_social_event.h"

#include "app/constants/routes/app_routes.h"
#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"

#include <QStringList>

namespace orvat {

namespace {

const QString kInvalidEvent = QStringLiteral("Invalid desktop event");

// Matched exactly, and an unlisted type makes the event invalid. category() counts everything
// without the "friend." prefix as a group event, so a new type with another prefix would need a
// change there too.
const QStringList kEventTypes = {
    QStringLiteral("friend.request"),   QStringLiteral("friend.accepted"),
    QStringLiteral("group.invitation"), QStringLiteral("group.application"),
    QStringLiteral("group.approved"),   QStringLiteral("group.transfer"),
    QStringLiteral("group.admin"),
};

// A value as text the way the service may send it: texts as they are,
// numbers in their JSON spelling (so 5.0 never reads as the integer 5).
std::optional<QString> valueText(const nlohmann::json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// Gives a missing key and an explicit null the same result. The null is static because a reference
// to it is returned.
const nlohmann::json &member(const nlohmann::json &object, const char *key)
{
    static const nlohmann::json absent;
    const auto found = object.find(key);
    return found == object.end() ? absent : *found;
}

} // namespace

namespace decimal_text {

// Accepts an optional sign and ASCII digits, with no limit on length: "+007" becomes "7" and "-0"
// becomes "0". An empty text, a lone sign or any other character, spaces included, gives nothing.
std::optional<QString> canonical(const QString &text)
{
    qsizetype start = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
        negative = text[0] == QLatin1Char('-');
        start = 1;
    }
    if (start == text.size())
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    // Stops before the last digit, so "000" keeps one zero instead of becoming empty.
    while (start < text.size() - 1 && text[start] == QLatin1Char('0'))
        ++start;
    const QString digits = text.mid(start);
    if (digits == QLatin1String("0"))
        return digits;
    return negative ? QLatin1Char('-') + digits : digits;
}

// Both texts must be canonical, since leading zeros would distort the lengths. "9" sorts below
// "10" by length, where a plain text comparison would put it above; for "-10" and "-9" the
// magnitude result 1 is negated, so -10 is the smaller.
int compare(const QString &a, const QString &b)
{
    const bool negativeA = a.startsWith(QLatin1Char('-'));
    const bool negativeB = b.startsWith(QLatin1Char('-'));
    if (negativeA != negativeB)
        return negativeA ? -1 : 1;
    // Same sign: a longer magnitude is larger, equal lengths compare digit by digit.
    int magnitude = 0;
    if (a.size() != b.size())
        magnitude = a.size() < b.size() ? -1 : 1;
    else
        magnitude = QString::compare(a, b) < 0 ? -1 : (a == b ? 0 : 1);
    return negativeA ? -magnitude : magnitude;
}

} // namespace decimal_text

QString DesktopSocialEvent::category() const
{
    return eventType.startsWith(QLatin1String("friend.")) ? QStringLiteral("friend")
                                                          : QStringLiteral("group");
}

QString DesktopSocialEvent::destinationKey() const
{
    return QString::fromStdString(destination.dump());
}

DesktopSocialEvent DesktopSocialEvent::fromJson(const nlohmann::json &json)
{
    if (!json.is_object())
        throw FormatException(kInvalidEvent);
    const std::optional<QString> sequenceText = valueText(member(json, "sequence"));
    const std::optional<QString> sequence =
        sequenceText ? decimal_text::canonical(*sequenceText) : std::nullopt;
    // Zero and negative sequences are refused along with unreadable ones. The number 12 and the
    // string "12" both end up as "12".
    if (!sequence || decimal_text::compare(*sequence, QStringLiteral("0")) <= 0)
        throw FormatException(kInvalidEvent);
    const QString eventType = valueText(member(json, "event_type")).value_or(QString());
    if (!kEventTypes.contains(eventType))
        throw FormatException(kInvalidEvent);
    DesktopSocialEvent event;
    event.sequence = *sequence;
    event.eventType = eventType;
    // Both keys are always stored, as null when absent, so destinationKey() gives the same text
    // whether a field was missing or null.
    event.destination = nlohmann::json::object(
        {{"destination", member(json, "destination")}, {"group_id", member(json, "group_id")}});
    const nlohmann::json &notify = member(json, "notify");
    // Only a JSON true counts; 1 or "true" leaves the event without a notification.
    event.notify = notify.is_boolean() && notify.get<bool>();
    return event;
}

DesktopSocialPage DesktopSocialPage::fromJson(const nlohmann::json &json)
{
    const nlohmann::json &data = ApiDecoders::object(json);
    DesktopSocialPage page;
    const nlohmann::json &items = member(data, "items");
    // A list in another shape could hide events the cursor would then skip.
    if (!items.is_null() && !items.is_array())
        throw FormatException(kInvalidEvent);
    if (items.is_array()) {
        // An invalid item throws out of the loop, so a page is never returned with some of its
        // events left out.
        for (const nlohmann::json &item : items)
            page.items.append(DesktopSocialEvent::fromJson(item));
    }
    page.nextCursor = valueText(member(data, "next_cursor"));
    const nlohmann::json &hasMore = member(data, "has_more");
    page.hasMore = hasMore.is_boolean() && hasMore.get<bool>();
    return page;
}

QString desktopSocialRoute(const nlohmann::json &destination)
{
    const nlohmann::json empty = nlohmann::json::object();
    // A destination that isn't an object is read as an empty one and so falls through to Messages.
    const nlohmann::json &source = destination.is_object() ? destination : empty;
    const QString where = valueText(member(source, "destination")).value_or(QString());
    if (where == QLatin1String("friend_requests"))
        return AppRoutes::newFriends;
    if (where == QLatin1String("friend_requests_outgoing"))
        return AppRoutes::newFriends + QStringLiteral("?tab=outgoing");
    if (where == QLatin1String("group_invitations"))
        return AppRoutes::chatGroupInvitations + QStringLiteral("?tab=incoming");
    if (where == QLatin1String("group_notices"))
        return AppRoutes::chatGroupInvitations;
    if (where == QLatin1String("group_detail")) {
        const std::optional<QString> text = valueText(member(source, "group_id"));
        // The id may be a number or text, so "0042" opens group 42. Zero, a negative id or one
        // beyond 64 bits fails the test below and leads to Messages.
        const std::optional<QString> id = text ? decimal_text::canonical(*text) : std::nullopt;
        bool fits = false;
        const qint64 groupId = id ? id->toLongLong(&fits) : 0;
        if (fits && groupId > 0)
            return AppRoutes::chatGroupDetailPath(groupId);
    }
    return AppRoutes::messages;
}

} // namespace orvat
