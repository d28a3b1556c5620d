#pragma once

#include <QHash>
#include <QString>
#include <chrono>

namespace orvat::standin {

class Router;
struct EndpointContext;
struct Request;

// How a faulted read fails.
enum class ReadFault {
    none,
    dropConnection, // the connection closes without an answer
    serverError,    // 500 with the error envelope
    delay,          // answered as usual, but only after a while
};

// What happens to one read.
struct FaultedRead
{
    ReadFault fault = ReadFault::none;
    std::chrono::milliseconds delay{0}; // for ReadFault::delay
};

// The next reads (GET) of a path that are to fail, so a client's retry,
// notices and partial failures can be driven. Counted per path; a path is the
// decoded one without the query ("/api/v1/feeds/discovery"). A client may
// resend a read whose connection closed before any answer on its own (Qt's
// network stack does when it reused the connection): that resend spends a
// count too.
class ReadFaults
{
public:
    void failNext(const QString &path, int count, ReadFault fault,
                  std::chrono::milliseconds delay = {});
    // The fault for this request, used up; none for other methods and paths.
    FaultedRead take(const Request &request);
    int remaining(const QString &path) const;

private:
    struct Pending
    {
        int count = 0;
        FaultedRead read;
    };
    QHash<QString, Pending> m_pending;
};

// The test control of faulted reads (served only with --control and --test):
//
//   PUT /control/read-faults  {path, count: 0..100, fault: "drop" | "server_error" |
//       "delay", delay_ms: 1..120000 (with "delay" only)}: the next `count` GETs
//       of `path` fail so; a count of 0 ends it. "delay" answers each of them
//       only after `delay_ms` (past the client's 15 s time-out by default).
//       The answer echoes the path and the count now pending.
void addReadFaultControlRoutes(Router &router, EndpointContext &context, ReadFaults &faults);

} // namespace orvat::standin
