/*
 * Turns failed API calls into redacted text entries, keeps the latest few and joins them for a
 * report. A caller takes epoch() when sending a request and hands it to record with the outcome;
 * clear makes the epochs taken before it stale.
 */
#include "diagnostic_error_store.h"

#include "diagnostic_redaction.h"

namespace orvat {

void DiagnosticErrorStore::record(std::optional<qint64> requestEpoch, const QByteArray &method,
                                  const QUrl &url, const nlohmann::json &body)
{
    // An absent epoch also compares unequal, so it records nothing.
    if (requestEpoch != m_epoch)
        return;
    const auto code = DiagnosticRedaction::code(body);
    // Stays null for a missing key or a non-object body.
    const nlohmann::json *message = nullptr;
    if (body.is_object()) {
        if (const auto it = body.find("message"); it != body.end())
            message = &*it;
    }
    const QString entry = QStringLiteral("接口：") +
                          DiagnosticRedaction::call(method, DiagnosticRedaction::path(url)) +
                          QStringLiteral("\ntrace_id：") + DiagnosticRedaction::traceId(body) +
                          QStringLiteral("\ncode：") +
                          (code ? QString::number(*code) : DiagnosticRedaction::notReturned()) +
                          QStringLiteral("\nmessage：") +
                          DiagnosticRedaction::message(message ? *message : nlohmann::json());
    m_entries.append(entry);
    // A sixth entry pushes out the oldest.
    while (m_entries.size() > kLimit)
        m_entries.removeFirst();
}

QString DiagnosticErrorStore::summary() const
{
    if (m_entries.isEmpty())
        return QStringLiteral("无近期请求错误");
    return m_entries.join(QStringLiteral("\n\n"));
}

void DiagnosticErrorStore::clear()
{
    m_entries.clear();
    for (const auto &hook : m_clearHooks)
        hook();
    // Raised last, so hooks still see the old epoch.
    ++m_epoch;
}

// Hooks must be callable and must not add hooks while clear iterates over them; they run on every
// clear.
void DiagnosticErrorStore::addClearHook(std::function<void()> hook)
{
    m_clearHooks.push_back(std::move(hook));
}

} // namespace orvat
