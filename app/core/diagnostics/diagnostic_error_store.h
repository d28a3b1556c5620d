#pragma once

#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace orvat {

// The last few failed API calls, as privacy-safe report entries. One store
// lives for the whole process; clearing it raises the epoch so that replies
// to requests sent before the clear are never recorded.
class DiagnosticErrorStore
{
public:
    static constexpr int kLimit = 5;

    qint64 epoch() const { return m_epoch; }

    // Records one failure of a request sent in `requestEpoch` (nothing when
    // that epoch is stale). `body` is the reply's data, or null without reply.
    void record(std::optional<qint64> requestEpoch, const QByteArray &method, const QUrl &url,
                const nlohmann::json &body);

    const QStringList &entries() const { return m_entries; }
    // The entries separated by a blank line; "无近期请求错误" when there are none.
    QString summary() const;

    // Empties the entries, clears the other recorders joined with addClearHook,
    // then raises the epoch.
    void clear();
    void addClearHook(std::function<void()> hook);

private:
    QStringList m_entries;
    qint64 m_epoch = 0;
    std::vector<std::function<void()>> m_clearHooks;
};

} // namespace orvat
