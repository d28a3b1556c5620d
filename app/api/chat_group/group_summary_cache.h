#pragma once

#include "app/models/chat_group/chat_group_summary.h"
#include "framework/async/clock.h"
#include "framework/async/serial_queue.h"
#include "framework/plugins/preferences.h"
#include "framework/state/provider.h"

#include <QList>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The groups tab's three lists.
enum class GroupSummaryTab { joined, managed, recommended };
QString groupSummaryTabText(GroupSummaryTab tab); // "joined", "managed", "recommended"

// The last page of each groups-tab list, per environment and account, in the
// key-value preferences for 15 minutes, so the tab shows something at once.
// Only what a row needs is kept (id, name, avatar, member count); a summary
// read back carries placeholders for the rest ("cached" status, unknown role
// and membership), so it never counts as joined or joinable.
//
// Every operation waits for the previous one of this cache to end, so a read
// never sees half a write or clear; each caller gets its own result or error.
class GroupSummaryCache : public std::enable_shared_from_this<GroupSummaryCache>
{
public:
    static constexpr int kMaxItems = 50;
    static constexpr std::chrono::seconds kValidity{15 * 60};

    GroupSummaryCache(Preferences preferences, QString environment, QString apiBaseUrl,
                      std::shared_ptr<Clock> clock);

    // Never fails: a corrupt, foreign, expired or future entry is deleted and
    // reads as none; an entry of the earlier format is deleted unread.
    QCoro::Task<std::optional<QList<ChatGroupSummary>>> read(QString account, GroupSummaryTab tab);
    // Keeps the first kMaxItems summaries with the current time; a blank
    // account stores nothing. A store failure reaches the caller.
    QCoro::Task<> write(QString account, GroupSummaryTab tab, QList<ChatGroupSummary> summaries);
    // The account's entries of every tab. A store failure reaches the caller.
    QCoro::Task<> clearAccount(QString account);

    // "<environment>|<API base URL>": entries of another scope are foreign.
    QString scope() const;
    QString entryKey(const QString &account, GroupSummaryTab tab) const;
    static QString legacyEntryKey(const QString &account, GroupSummaryTab tab);

private:
    static QCoro::Task<std::optional<QList<ChatGroupSummary>>>
    readEntry(std::shared_ptr<GroupSummaryCache> self, QString account, GroupSummaryTab tab);
    static QCoro::Task<> writeEntry(std::shared_ptr<GroupSummaryCache> self, QString account,
                                    GroupSummaryTab tab, QList<ChatGroupSummary> summaries);
    static QCoro::Task<> clearEntries(std::shared_ptr<GroupSummaryCache> self, QString account);

    Preferences m_preferences;
    QString m_environment;
    QString m_apiBaseUrl;
    std::shared_ptr<Clock> m_clock;
    SerialQueue m_queue;
};

// The app's cache: environment "prod", the build's API base URL, the app clock.
std::shared_ptr<GroupSummaryCache> makeGroupSummaryCache(Ref &ref);
inline const Provider<std::shared_ptr<GroupSummaryCache>>
    groupSummaryCacheProvider(makeGroupSummaryCache);

// Alive for the whole run: when the session leaves an account (signed out, or
// another account signed in), that account's entries are cleared; a failure
// of that clearing is ignored.
class GroupSummaryCacheLifecycle;
std::shared_ptr<GroupSummaryCacheLifecycle> makeGroupSummaryCacheLifecycle(Ref &ref);
inline const Provider<std::shared_ptr<GroupSummaryCacheLifecycle>>
    groupSummaryCacheLifecycleProvider(makeGroupSummaryCacheLifecycle);

} // namespace orvat
