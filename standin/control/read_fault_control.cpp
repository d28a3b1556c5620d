/*
 * Arms faults for coming GET requests, by path. The control route checks its input and calls
 * failNext, which stores a fault with a count; take matches a request against the stored paths,
 * returns the fault and counts it down until the entry is gone. Stored counts stay above zero
 * between calls.
 */
#include "read_fault_control.h"

#include "endpoints/endpoint_context.h"
#include "http/json_body.h"
#include "social/social_errors.h"

namespace orvat::standin {

namespace {

constexpr int kMaxFaultedReads = 100;

// Rebuilds the path from its segments, so "api" and "posts" give "/api/posts". An armed path must
// equal this form exactly to match.
QString pathOf(const Request &request)
{
    return QLatin1Char('/') + request.segments.join(QLatin1Char('/'));
}

int countOf(const Json &body)
{
    const auto it = body.find("count");
    // Strings, booleans and fractions are refused, and so is 2.0, which JSON parsing keeps as a
    // floating-point number.
    if (it == body.end() || !it->is_number_integer())
        throw ApiError::invalidParameter(QStringLiteral("count 必须是 0 到 100 的整数"));
    // Read as 64 bits so that the range check sees the full number: 4294967297 would become 1 if
    // it were narrowed first.
    const qint64 count = it->get<qint64>();
    if (count < 0 || count > kMaxFaultedReads)
        throw ApiError::invalidParameter(QStringLiteral("count 必须是 0 到 100 的整数"));
    return int(count);
}

} // namespace

// Replaces what was armed for the path instead of adding to it: 3 and then 2 leaves 2. A count of
// zero or the fault `none` disarms the path.
void ReadFaults::failNext(const QString &path, int count, ReadFault fault)
{
    if (count <= 0 || fault == ReadFault::none)
        m_pending.remove(path);
    else
        m_pending.insert(path, Pending{count, fault});
}

ReadFault ReadFaults::take(const Request &request)
{
    // Other methods neither fail nor use up a count.
    if (m_pending.isEmpty() || request.method != "GET")
        return ReadFault::none;
    const auto it = m_pending.find(pathOf(request));
    if (it == m_pending.end())
        return ReadFault::none;
    // Copied first, because the erase below invalidates the iterator.
    const ReadFault fault = it->fault;
    // With a count of 2, the first take leaves 1 and the second reaches 0 and removes the entry.
    if (--it->count <= 0)
        m_pending.erase(it);
    return fault;
}

int ReadFaults::remaining(const QString &path) const
{
    return m_pending.value(path).count;
}

void addReadFaultControlRoutes(Router &router, EndpointContext &, ReadFaults &faults)
{
    router.add("PUT", QStringLiteral("/control/read-faults"), Access::Public,
               [&faults](const RouteContext &route) {
                   // Only tools on this machine, never a web page it shows.
                   if (route.request.header("origin"))
                       throw forbidden(QStringLiteral("控制接口不接受网页请求"));
                   const Json body = jsonObjectBody(route.request);
                   const Fields fields(body);
                   const QString path = fields.text("path", 512);
                   // Keeps the control routes themselves out of reach of the faults.
                   if (!path.startsWith(QLatin1String("/api/")))
                       throw fields.invalid("path");
                   const int count = countOf(body);
                   // A valid fault kind is required even when a count of 0 only disarms the path.
                   const QString kind = fields.text("fault", 32);
                   ReadFault fault = ReadFault::none;
                   if (kind == QLatin1String("drop"))
                       fault = ReadFault::dropConnection;
                   else if (kind == QLatin1String("server_error"))
                       fault = ReadFault::serverError;
                   else
                       throw fields.invalid("fault");
                   faults.failNext(path, count, fault);
                   OrderedJson data = OrderedJson::object();
                   data["path"] = toStdString(path);
                   data["count"] = faults.remaining(path);
                   return Reply::data(data);
               });
}

} // namespace orvat::standin
