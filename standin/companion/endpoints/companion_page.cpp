/*
 * Cuts companion lists into pages and wraps them as items and next_cursor. The companionPage
 * overloads settle limit, scope and start from the request, cursorPage takes them from its caller,
 * and both end in pageFrom. The cursor is a plain position in the list, so callers must give the
 * same order on each request.
 */
#include "companion_page.h"

#include "http/endpoint_context.h"
#include "http/query_values.h"

namespace orvat::standin {

namespace {

constexpr int kMaxPage = 50;

// Asks for records from start until the limit or the end is reached. With 45 records and a limit
// of 20, start 20 gives 20 to 39 and a cursor to 40; start 40 gives the last five and null. A
// start at or past the end gives an empty list and null.
OrderedJson pageFrom(const EndpointContext &m, const QString &scope, qint64 start, int limit,
                     qsizetype count, const std::function<OrderedJson(qsizetype index)> &record)
{
    OrderedJson items = OrderedJson::array();
    qint64 index = start;
    for (; index < count && items.size() < size_t(limit); ++index)
        items.push_back(record(qsizetype(index)));
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    data["next_cursor"] =
        index < count ? OrderedJson(toStdString(m.world.content.cursors.encode(scope, {index})))
                      : OrderedJson(nullptr);
    return data;
}

} // namespace

Reply companionPage(const EndpointContext &m, const RouteContext &route, const QString &list,
                    int defaultLimit, qsizetype count,
                    const std::function<OrderedJson(qsizetype index)> &record)
{
    const Request &request = route.request;
    const int limit =
        request.queryValue(QStringLiteral("limit")) ? queryLimit(request, kMaxPage) : defaultLimit;
    // Built from the signed-in user's id, so the same list has a different scope for each account.
    const QString scope = QStringLiteral("companion:%1:%2").arg(list).arg(route.auth().userId);
    const auto after = m.world.content.cursors.fromQuery(request, scope, 1);
    return Reply::data(pageFrom(m, scope, after ? after->value(0) : 0, limit, count, record));
}

Reply companionPage(const EndpointContext &m, const RouteContext &route, const QString &list,
                    int defaultLimit, const QList<OrderedJson> &all)
{
    return companionPage(m, route, list, defaultLimit, all.size(),
                         [&all](qsizetype index) { return all[index]; });
}

OrderedJson cursorPage(const EndpointContext &m, const QString &scope, qint64 start, int limit,
                       const QList<OrderedJson> &all)
{
    return pageFrom(m, scope, start, limit, all.size(),
                    [&all](qsizetype index) { return all[index]; });
}

OrderedJson wholePage(const QList<OrderedJson> &items)
{
    OrderedJson list = OrderedJson::array();
    for (const OrderedJson &item : items)
        list.push_back(item);
    return wholePage(std::move(list));
}

// Expects items to be an array already and moves it into the answer without checking.
OrderedJson wholePage(OrderedJson items)
{
    OrderedJson data = OrderedJson::object();
    data["items"] = std::move(items);
    data["next_cursor"] = nullptr;
    return data;
}

} // namespace orvat::standin
