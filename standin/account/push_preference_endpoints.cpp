/*
 * Serves the notification switches and push settings over HTTP, along with control routes that
 * change them or make a coming write fail or wait. A signed-in write checks the body and the
 * client's version, passes failIfAsked, saves through the store and passes holdIfAsked before it
 * returns. Control changes skip the version check and those two steps but use the same store, so a
 * save there also raises the version. One routes object is shared by all the handlers, which is
 * how a control request affects later ones.
 */
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/if_match.h"
#include "social/social_errors.h"
#include "notification_preferences.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

namespace orvat::standin {

namespace {

const QString kLikeKey = QStringLiteral("interaction_like");
const QString kConflict = QStringLiteral("通知设置已在其他地方修改，请刷新后重试");
const QString kPushConflict = QStringLiteral("推送设置已在其他地方修改，请刷新后重试");

// "HH:MM" of the day, else nothing.
std::optional<int> minuteOfText(const Json &value)
{
    // Hours run from 00 to 23 and minutes from 00 to 59, both with two digits, so "7:30" and
    // "24:00" give nothing.
    static const QRegularExpression clock(QStringLiteral("^([01][0-9]|2[0-3]):([0-5][0-9])$"));
    if (!value.is_string())
        return std::nullopt;
    const auto match = clock.match(toQString(value.get<std::string>()));
    if (!match.hasMatch())
        return std::nullopt;
    // Minutes since midnight, 0 to 1439: "22:30" gives 22 * 60 + 30 = 1350.
    return match.captured(1).toInt() * 60 + match.captured(2).toInt();
}

OrderedJson preferenceJson(const NotificationPreferenceRecord &record)
{
    OrderedJson data = OrderedJson::object();
    data["key"] = record.key.toStdString();
    data["enabled"] = record.enabled;
    data["version"] = record.version;
    data["available"] = record.available;
    // The time is written in UTC with milliseconds. Without one the key is still sent, as null.
    if (record.enabledSince)
        data["enabled_since"] = QDateTime::fromMSecsSinceEpoch(*record.enabledSince, Qt::UTC)
                                    .toString(Qt::ISODateWithMs)
                                    .toStdString();
    else
        data["enabled_since"] = nullptr;
    return data;
}

// Tests whether a minute is present, not its value, so midnight is sent as 0 and only a missing
// minute as null.
OrderedJson minuteJson(const std::optional<int> &minute)
{
    return minute ? OrderedJson(*minute) : OrderedJson(nullptr);
}

class NotificationSettingsRoutes
{
public:
    // Building m_store also creates its tables if they do not exist yet. The context is kept by
    // reference and must outlive this object.
    explicit NotificationSettingsRoutes(EndpointContext &context)
        : m(context)
        , m_store(context.world.db())
    {}

    Reply readPreferences(const RouteContext &route)
    {
        OrderedJson list = OrderedJson::array();
        for (const NotificationPreferenceRecord &record : m_store.all(route.auth().userId, m.now()))
            list.push_back(preferenceJson(record));
        OrderedJson data = OrderedJson::object();
        data["preferences"] = std::move(list);
        return Reply::data(data);
    }

    // {enabled}: under If-Match, quoted for the five and bare for the like.
    Reply savePreference(const RouteContext &route)
    {
        const qint64 userId = route.auth().userId;
        const QString key = route.params.value(0);
        // The store writes whatever key it is given, so an unknown one has to be stopped here.
        if (!NotificationPreferences::isKey(key))
            throw ApiError::invalidParameter(QStringLiteral("不支持的通知偏好"));
        // The like switch names its version as a bare number; the others quote it.
        const std::optional<qint64> expected =
            key == kLikeKey ? bareIfMatchVersion(route.request) : ifMatchVersion(route.request);
        const Json body = jsonObjectBody(route.request);
        const bool enabled = Fields(body).flag("enabled");
        // Starting from the stored record carries `available` through the save unchanged.
        NotificationPreferenceRecord record = m_store.preference(userId, key, m.now());
        // An empty `expected` is unequal to any version and ends here too. For a switch that was
        // never saved the version to match is 1.
        if (expected != record.version)
            throw versionConflict(kConflict);
        // Comes after the version check, so a client with an old version is told of the conflict
        // first.
        if (!record.available)
            throw forbidden(QStringLiteral("该通知设置暂不可用"));
        // Stands after the checks and before the save: a refused request does not use up the
        // requested failure, and a failed write leaves the stored version as it was.
        failIfAsked();
        record.enabled = enabled;
        // Built from what save returns, so the client gets the new version and enabled_since for
        // its next write.
        Reply reply = Reply::data(preferenceJson(m_store.save(userId, record, m.now())));
        holdIfAsked(reply);
        return reply;
    }

    Reply readPush(const RouteContext &route) { return Reply::data(pushJson(route.auth().userId)); }

    Reply savePush(const RouteContext &route)
    {
        const qint64 userId = route.auth().userId;
        // The stored record is the starting point, so the optional switches missing from the body
        // keep their values.
        PushPreferenceRecord record = m_store.push(userId);
        requireIfMatch(route.request, record.version, kPushConflict);
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const QString mode = fields.text("quiet_mode", 16);
        if (mode != QLatin1String("disabled") && mode != QLatin1String("all_day") &&
            mode != QLatin1String("scheduled"))
            throw fields.invalid("quiet_mode");
        record.quietMode = mode;
        // Cleared first, so that leaving "scheduled" does not keep an old window in the row.
        record.quietStartMinute.reset();
        record.quietEndMinute.reset();
        if (mode == QLatin1String("scheduled")) {
            // The presence test guards at(), which throws for a missing key.
            record.quietStartMinute =
                fields.has("quiet_start") ? minuteOfText(body.at("quiet_start")) : std::nullopt;
            if (!record.quietStartMinute)
                throw fields.invalid("quiet_start");
            record.quietEndMinute =
                fields.has("quiet_end") ? minuteOfText(body.at("quiet_end")) : std::nullopt;
            // Only equal times are refused. A window may run past midnight: "22:00" to "07:00"
            // gives 1320 and 420 and is accepted.
            if (!record.quietEndMinute || *record.quietEndMinute == *record.quietStartMinute)
                throw fields.invalid("quiet_end");
        } else if (fields.has("quiet_start") || fields.has("quiet_end")) {
            // Times sent with another mode are refused, not dropped. If both are there, the error
            // names quiet_start.
            throw fields.invalid(fields.has("quiet_start") ? "quiet_start" : "quiet_end");
        }
        // The one accepted zone is also the record's default, so it is checked but not copied.
        if (fields.text("timezone", 64) != QLatin1String("Asia/Shanghai"))
            throw fields.invalid("timezone");
        // Read without a presence check, unlike the four switches below.
        record.groupMessages = fields.flag("group_message_notifications_enabled");
        optionalFlag(fields, "friend_request_notifications_enabled", record.friendRequests);
        optionalFlag(fields, "group_affairs_notifications_enabled", record.groupAffairs);
        optionalFlag(fields, "announcement_activity_push_enabled", record.announcementActivity);
        optionalFlag(fields, "account_security_push_enabled", record.accountSecurity);
        failIfAsked();
        m_store.savePush(userId, record);
        // pushJson reads the row again, so the reply carries the raised version: after a write
        // against version 3 it shows 4.
        Reply reply = Reply::data(pushJson(userId));
        holdIfAsked(reply);
        return reply;
    }

    // The test control: {phone, key, available?, enabled?} changes one switch
    // as another device would (a new version).
    Reply controlPreference(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const UserRecord user = userOf(fields);
        const QString key = fields.text("key", 64);
        if (!NotificationPreferences::isKey(key))
            throw fields.invalid("key");
        // No version is compared here, and an unavailable switch can still be changed. The save
        // runs even when the body gives neither value, which still raises the version.
        NotificationPreferenceRecord record = m_store.preference(user.id, key, m.now());
        if (fields.has("available"))
            record.available = fields.flag("available");
        if (fields.has("enabled"))
            record.enabled = fields.flag("enabled");
        return Reply::data(preferenceJson(m_store.save(user.id, record, m.now())));
    }

    // The test control: {phone, quiet_mode?, quiet_start?, quiet_end?, any of
    // the five switches?, social_flags?, business_flags?}. A change is made as
    // another device would (a new version); `social_flags` or
    // `business_flags` false leaves that pair out of every answer.
    Reply controlPush(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const UserRecord user = userOf(fields);
        // The set holds the accounts whose answers lack the pair, so true removes the account and
        // false adds it.
        if (fields.has("social_flags")) {
            if (fields.flag("social_flags"))
                m_withoutSocial.remove(user.id);
            else
                m_withoutSocial.insert(user.id);
        }
        if (fields.has("business_flags")) {
            if (fields.flag("business_flags"))
                m_withoutBusiness.remove(user.id);
            else
                m_withoutBusiness.insert(user.id);
        }
        PushPreferenceRecord record = m_store.push(user.id);
        bool changed = false;
        // Mode and times are replaced together: a mode sent without times clears the stored ones,
        // and times sent without a mode are not read.
        if (fields.has("quiet_mode")) {
            const QString mode = fields.text("quiet_mode", 16);
            if (mode != QLatin1String("disabled") && mode != QLatin1String("all_day") &&
                mode != QLatin1String("scheduled"))
                throw fields.invalid("quiet_mode");
            record.quietMode = mode;
            record.quietStartMinute =
                fields.has("quiet_start") ? minuteOfText(body.at("quiet_start")) : std::nullopt;
            record.quietEndMinute =
                fields.has("quiet_end") ? minuteOfText(body.at("quiet_end")) : std::nullopt;
            if (mode == QLatin1String("scheduled") &&
                (!record.quietStartMinute || !record.quietEndMinute))
                throw fields.invalid("quiet_start");
            changed = true;
        }
        // With |= the call runs each time. Writing `changed || optionalFlag(...)` would skip the
        // remaining switches once one had been given.
        changed |=
            optionalFlag(fields, "group_message_notifications_enabled", record.groupMessages);
        changed |=
            optionalFlag(fields, "friend_request_notifications_enabled", record.friendRequests);
        changed |= optionalFlag(fields, "group_affairs_notifications_enabled", record.groupAffairs);
        changed |=
            optionalFlag(fields, "announcement_activity_push_enabled", record.announcementActivity);
        changed |= optionalFlag(fields, "account_security_push_enabled", record.accountSecurity);
        // A request that only sets social_flags or business_flags stores nothing and leaves the
        // version alone.
        if (changed)
            m_store.savePush(user.id, record);
        return Reply::data(pushJson(user.id));
    }

    // The test control: {fail_next_write?, hold_next_write_ms?: 0..120000}
    // for the next write of either preference.
    Reply controlWrites(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        if (fields.has("fail_next_write"))
            m_failNextWrite = fields.flag("fail_next_write");
        if (fields.has("hold_next_write_ms")) {
            const Json &ms = body.at("hold_next_write_ms");
            // The type is tested before the value is read as a number. 0 is allowed and cancels a
            // waiting hold, since holdIfAsked ignores it.
            if (!ms.is_number_integer() || ms.get<qint64>() < 0 || ms.get<qint64>() > 120000)
                throw fields.invalid("hold_next_write_ms");
            m_holdNextWrite = std::chrono::milliseconds(ms.get<qint64>());
        }
        // Reports both settings as they now stand, so an empty object in the request reads them
        // without changing anything.
        OrderedJson data = OrderedJson::object();
        data["fail_next_write"] = m_failNextWrite;
        data["hold_next_write_ms"] = qint64(m_holdNextWrite.count());
        return Reply::data(data);
    }

private:
    // Copies a present boolean into `target`; true when one was given.
    static bool optionalFlag(const Fields &fields, const char *key, bool &target)
    {
        if (!fields.has(key))
            return false;
        target = fields.flag(key);
        return true;
    }

    // Control requests name the account by phone number, because they have no signed-in user to
    // take it from.
    UserRecord userOf(const Fields &fields) const
    {
        static const QRegularExpression phone(QStringLiteral("^1[3-9][0-9]{9}$"));
        const auto user = m.world.users.byPhone(fields.text("phone", phone));
        if (!user)
            throw ApiError::notFound(QStringLiteral("账号不存在"));
        return *user;
    }

    void failIfAsked()
    {
        if (!m_failNextWrite)
            return;
        // Cleared before the throw, so that only one write fails.
        m_failNextWrite = false;
        throw ApiError::internal();
    }

    // Runs after the save, so the change is already stored when the hold is put on the reply. With
    // a failure and a hold both requested, the first write fails and the hold stays for the next
    // one that succeeds.
    void holdIfAsked(Reply &reply)
    {
        if (m_holdNextWrite.count() <= 0)
            return;
        reply.holdFor = m_holdNextWrite;
        m_holdNextWrite = std::chrono::milliseconds(0);
    }

    OrderedJson pushJson(qint64 userId) const
    {
        const PushPreferenceRecord record = m_store.push(userId);
        OrderedJson data = OrderedJson::object();
        data["quiet_mode"] = record.quietMode.toStdString();
        data["quiet_start_minute"] = minuteJson(record.quietStartMinute);
        data["quiet_end_minute"] = minuteJson(record.quietEndMinute);
        data["timezone"] = record.timezone.toStdString();
        data["version"] = record.version;
        data["group_message_notifications_enabled"] = record.groupMessages;
        // A pair that is switched off is missing from the object altogether, not sent as null or
        // false. The stored values are unaffected and return once the control turns the pair on
        // again.
        if (!m_withoutSocial.contains(userId)) {
            data["friend_request_notifications_enabled"] = record.friendRequests;
            data["group_affairs_notifications_enabled"] = record.groupAffairs;
        }
        if (!m_withoutBusiness.contains(userId)) {
            data["announcement_activity_push_enabled"] = record.announcementActivity;
            data["account_security_push_enabled"] = record.accountSecurity;
        }
        return data;
    }

    EndpointContext &m;
    NotificationPreferences m_store;
    // Not stored: what the control sets lasts until the stand-in stops.
    QSet<qint64> m_withoutSocial;
    QSet<qint64> m_withoutBusiness;
    // This and the hold belong to no account: the next signed-in write to get that far uses them
    // up, whoever sends it and whichever preference it changes.
    bool m_failNextWrite = false;
    std::chrono::milliseconds m_holdNextWrite{0};
};

} // namespace

// The in-app notification switches and the push settings, with their
// control when it is served.
void addPushPreferenceRoutes(Router &router, EndpointContext &context)
{
    // Each handler holds a shared pointer to this object, which keeps it alive after this function
    // returns.
    auto routes = std::make_shared<NotificationSettingsRoutes>(context);
    router.add("GET", QStringLiteral("/api/v1/me/push-preferences"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->readPush(r); });
    router.add("PUT", QStringLiteral("/api/v1/me/push-preferences"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->savePush(r); });
    router.add("GET", QStringLiteral("/api/v1/me/notification-preferences"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->readPreferences(r); });
    router.add("PUT", QStringLiteral("/api/v1/me/notification-preferences/{key}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->savePreference(r); });
    // Without the control setting the routes below are never added. They need no sign-in, unlike
    // the four above.
    if (!context.config.control)
        return;
    router.add("PUT", QStringLiteral("/control/notification-preferences"), Access::Public,
               [routes](const RouteContext &r) { return routes->controlPreference(r); });
    router.add("PUT", QStringLiteral("/control/push-preferences"), Access::Public,
               [routes](const RouteContext &r) { return routes->controlPush(r); });
    router.add("PUT", QStringLiteral("/control/preference-writes"), Access::Public,
               [routes](const RouteContext &r) { return routes->controlWrites(r); });
}

} // namespace orvat::standin
