/*
 * Serves a service person's calendar: a paged read of the entries in a time span, and writes that
 * add a date range or remove an entry. Both go through provider, which admits only approved
 * accounts with the companion service on, and then use a CompanionCalendar built for that one
 * request inside a transaction. Writes ask IdempotentRequest first, so a repeated request gets its
 * earlier answer before the account or the body is looked at.
 */
#include "companion_calendar_endpoints.h"

#include "companion_page.h"
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "http/idempotent_request.h"
#include "social/social_errors.h"
#include "companion/companion_calendar.h"
#include "world/database.h"

#include <QDateTime>

namespace orvat::standin {

namespace {

constexpr int kPage = 50;
constexpr int kMaxPage = 100;
// The longest span of one read, 62 days in milliseconds. That is 5,356,800,000, more than 32 bits
// hold, hence the 62LL at the start of the product.
constexpr qint64 kMaxSpan = 62LL * 24 * 3600 * 1000;

// Gives the instant in milliseconds since the epoch. A time ending in Z or +08:00 passes; one
// without a zone is parsed as local time and refused, because its meaning would depend on the
// server's zone. A missing parameter leaves an invalid QDateTime and so gets the same error.
qint64 instantQuery(const Request &request, const char *key)
{
    const std::optional<QString> text = request.queryValue(QString::fromLatin1(key));
    const QDateTime instant = text ? QDateTime::fromString(*text, Qt::ISODateWithMs) : QDateTime();
    if (!instant.isValid() || instant.timeSpec() == Qt::LocalTime)
        throw ApiError::invalidParameter(
            QStringLiteral("%1 须为带时区的 ISO-8601 时间").arg(QLatin1String(key)));
    return instant.toMSecsSinceEpoch();
}

class CalendarRoutes
{
public:
    explicit CalendarRoutes(EndpointContext &context)
        : m(context)
    {}

    // Loads the account and refuses it unless it may keep a calendar. The service switch is
    // checked first, so an account that fails both checks hears about the switch.
    UserRecord provider(const RouteContext &route) const
    {
        const UserRecord user = m.currentUser(route);
        if (!user.companionEnabled)
            throw forbidden(QStringLiteral("陪同服务暂不可用"));
        if (user.companionProviderStatus != QLatin1String("approved"))
            throw forbidden(QStringLiteral("通过服务人员审核后才能设置排期"));
        return user;
    }

    Reply read(const RouteContext &route) const
    {
        const Request &request = route.request;
        const qint64 from = instantQuery(request, "from");
        const qint64 to = instantQuery(request, "to");
        // An empty or reversed span is refused. Exactly 62 days still passes; one millisecond more
        // does not.
        if (to <= from || to - from > kMaxSpan)
            throw ApiError::invalidParameter(QStringLiteral("查询范围无效"));
        const int limit =
            request.queryValue(QStringLiteral("limit")) ? queryLimit(request, kMaxPage) : kPage;
        const UserRecord user = provider(route);
        // Uses the parsed instants, not the query text, so 10:00Z and 18:00+08:00 on the same day
        // lead to the same scope and a cursor fits both spellings.
        const QString scope =
            QStringLiteral("companion:calendar:%1:%2:%3").arg(user.id).arg(from).arg(to);
        const auto after = m.world.content.cursors.fromQuery(request, scope, 1);
        const qint64 start = after ? after->value(0) : 0;
        QList<OrderedJson> all;
        {
            Database::Transaction transaction(m.world.db());
            all = CompanionCalendar(m.world, m.now()).entries(user.id, from, to);
            transaction.commit();
        }
        return Reply::data(cursorPage(m, scope, start, limit, all));
    }

    Reply
    write(const RouteContext &route,
          const std::function<OrderedJson(CompanionCalendar &, qint64, const Json &)> &act) const
    {
        IdempotentRequest idempotent(m.world, route);
        if (auto replay = idempotent.replay())
            return *replay;
        const UserRecord user = provider(route);
        const Json body = jsonObjectBody(route.request);
        Database::Transaction transaction(m.world.db());
        CompanionCalendar calendar(m.world, m.now());
        // The answer is made before the commit, so whatever it stores for the key belongs to the
        // same transaction as the calendar change. If act throws, neither step is reached.
        Reply reply = idempotent.answer(act(calendar, user.id, body), m.now());
        transaction.commit();
        return reply;
    }

private:
    EndpointContext &m;
};

} // namespace

void addCompanionCalendarRoutes(Router &router, EndpointContext &context)
{
    auto routes = std::make_shared<CalendarRoutes>(context);
    for (const QString &base :
         {QStringLiteral("/api/v1/companion"), QStringLiteral("/api/v2/companion")}) {
        router.add("GET", base + QStringLiteral("/provider/calendar"), Access::SignedIn,
                   [routes](const RouteContext &r) { return routes->read(r); });
        router.add("POST", base + QStringLiteral("/provider/calendar/date-ranges"),
                   Access::SignedIn, [routes](const RouteContext &r) {
                       return routes->write(
                           r, [](CompanionCalendar &calendar, qint64 userId, const Json &body) {
                               return calendar.addRange(userId, body);
                           });
                   });
        // The entry id stays text and is not put through a number parser. The DELETE needs a JSON
        // object body too, because write reads one for every change.
        router.add("DELETE", base + QStringLiteral("/provider/calendar/{id}"), Access::SignedIn,
                   [routes](const RouteContext &r) {
                       const QString id = r.params.value(0);
                       return routes->write(
                           r, [id](CompanionCalendar &calendar, qint64 userId, const Json &body) {
                               return calendar.remove(userId, id, body);
                           });
                   });
    }
}

} // namespace orvat::standin
