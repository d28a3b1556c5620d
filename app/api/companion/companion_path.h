#pragma once

#include <QString>

namespace orvat {

// A path under the companion base, built from fixed parts and identifiers.
// Every identifier becomes exactly one percent-encoded segment. An empty
// identifier, "." or ".." is refused: an HTTP layer that normalises the path
// would turn "/bookings/../cancel" into "/cancel", another resource. The
// refusal waits until the path is used, so the request fails and nothing is
// sent.
class CompanionPath
{
public:
    // A fixed part, as it is ("/bookings").
    CompanionPath(QString fixed); // NOLINT: implicit, so a fixed path reads as text
    CompanionPath(const char *fixed);

    // Appends "/" and `id` as one segment (also any other text from outside:
    // an action name the server listed).
    CompanionPath &id(const QString &id);
    // Appends a fixed part, as it is ("/cancel").
    CompanionPath &then(const QString &fixed);

    bool isValid() const { return m_valid; }
    // The path; throws companionPathRefusal() when an identifier was refused.
    QString text() const;

private:
    QString m_path;
    bool m_valid = true;
};

// `id` as one percent-encoded path segment (only letters, digits and "-._~"
// stay as they are); throws companionPathRefusal() for "", "." and "..".
QString companionPathSegment(const QString &id);

// How a refused identifier fails: ApiException of type invalidResponse with
// "服务数据缺少标识", the text a record without its identity shows.
[[noreturn]] void throwCompanionPathRefusal();

} // namespace orvat
