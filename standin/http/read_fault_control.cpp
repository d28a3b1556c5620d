/*
 * Keeps, per path, how many coming GETs are to fail and how, and adds the control route that sets
 * this. The route checks the body and calls failNext; take then spends one count per matching
 * request and tells its caller which fault to apply. Nothing here drops or delays a reply itself.
 */
#include "read_fault_control.h"

#include "endpoint_context.h"
#include "http/json_body.h"
#include "social/social_errors.h"

namespace orvat::standin {

namespace {

constexpr int kMaxFaultedReads = 100;
constexpr qint64 kMaxDelayMs = 120000;
// Past the client's 15 s time-out.
constexpr qint64 kDefaultDelayMs = 20000;

// Rebuilds the key from the decoded segments: "a", "", "b" gives /a//b. It has to equal the path
// text given to failNext, or the fault never applies.
QString pathOf(const Request &request)
{
    return QLatin1Char('/') + request.segments.join(QLatin1Char('/'));
}

int countOf(const Json &body)
{
    const auto it = body.find("count");
    if (it == body.end() || !it->is_number_integer())
        throw ApiError::invalidParameter(QStringLiteral("count 必须是 0 到 100 的整数"));
    const qint64 count = it->get<qint64>();
    if (count < 0 || count > kMaxFaultedReads)
        throw ApiError::invalidParameter(QStringLiteral("count 必须是 0 到 100 的整数"));
    return int(count);
}

std::chrono::milliseconds delayOf(const Json &body)
{
    const auto it = body.find("delay_ms");
    if (it == body.end() || it->is_null())
        return std::chrono::milliseconds(kDefaultDelayMs);
    if (!it->is_number_integer() || it->get<qint64>() < 1 || it->get<qint64>() > kMaxDelayMs)
        throw ApiError::invalidParameter(QStringLiteral("delay_ms 必须是 1 到 120000 的整数"));
    return std::chrono::milliseconds(it->get<qint64>());
}

} // namespace

void ReadFaults::failNext(const QString &path, int count, ReadFault fault,
                          std::chrono::milliseconds delay)
{
    // A new setting replaces the old one for the path; it does not add to its count.
    if (count <= 0 || fault == ReadFault::none)
        m_pending.remove(path);
    else
        m_pending.insert(path, Pending{count, FaultedRead{fault, delay}});
}

FaultedRead ReadFaults::take(const Request &request)
{
    if (m_pending.isEmpty() || request.method != "GET")
        return {};
    const auto it = m_pending.find(pathOf(request));
    if (it == m_pending.end())
        return {};
    // Copied before the entry may be erased. With count 2 the first call leaves 1, the second
    // reaches 0 and erases the entry, and the third finds nothing.
    const FaultedRead read = it->read;
    if (--it->count <= 0)
        m_pending.erase(it);
    return read;
}

int ReadFaults::remaining(const QString &path) const
{
    // A path without an entry yields a default Pending, whose count is 0.
    return m_pending.value(path).count;
}

void addReadFaultControlRoutes(Router &router, EndpointContext &, ReadFaults &faults)
{
    // The handler keeps a reference to `faults`, which must therefore outlive the route.
    router.add("PUT", QStringLiteral("/control/read-faults"), Access::Public,
               [&faults](const RouteContext &route) {
                   const Json body = jsonObjectBody(route.request);
                   const Fields fields(body);
                   const QString path = fields.text("path", 512);
                   if (!path.startsWith(QLatin1String("/api/")))
                       throw fields.invalid("path");
                   const int count = countOf(body);
                   // Needed even with a count of 0, so ending a fault still takes a valid kind.
                   const QString kind = fields.text("fault", 32);
                   ReadFault fault = ReadFault::none;
                   std::chrono::milliseconds delay{0};
                   if (kind == QLatin1String("drop"))
                       fault = ReadFault::dropConnection;
                   else if (kind == QLatin1String("server_error"))
                       fault = ReadFault::serverError;
                   else if (kind == QLatin1String("delay"))
                       fault = ReadFault::delay;
                   else
                       throw fields.invalid("fault");
                   // For the other kinds the mere presence of delay_ms is refused, even when it is
                   // null.
                   if (fault == ReadFault::delay)
                       delay = delayOf(body);
                   else if (body.contains("delay_ms"))
                       throw fields.invalid("delay_ms");
                   faults.failNext(path, count, fault, delay);
                   OrderedJson data = OrderedJson::object();
                   data["path"] = toStdString(path);
                   data["count"] = faults.remaining(path);
                   return Reply::data(data);
               });
}

} // namespace orvat::standin
