#pragma once

#include "app/session/session_state.h"
#include "app/viewmodels/chat_group/chat_group_collection_rules.h"
#include "framework/widgets/provider_watcher.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace orvat {

class ActionGuard;
class ChatGroupCollectionListView;
class ChatGroupCollectionState;
class ProviderContainer;

struct ChatGroupCollectionOptions
{
    QString emptyTitle;
    bool managed = false;
    bool recommended = false; // wins over managed
    bool bouncing = false;
};

// A list of chat groups: the viewer's active groups (all, or those managed)
// or the recommended groups with a join button. The first page comes from
// the saved copy at once, then from the service; the search text filters
// what is loaded; local remarks name the rows and membership-refresh markers
// stand in for stale rows. A new session identity is a new list.
class ChatGroupCollectionBody : public QWidget
{
    Q_OBJECT
public:
    enum class Shown { loading, error, empty, list };

    ChatGroupCollectionBody(ProviderContainer &container, ChatGroupCollectionOptions options,
                            QWidget *parent = nullptr);
    ~ChatGroupCollectionBody() override;

    ChatGroupCollectionMode mode() const { return m_mode; }
    void setQuery(const QString &query);
    QString query() const { return m_query; }
    // A token other than the last one reloads (quietly when `background`).
    void setReloadToken(qint64 token, bool background);

    ChatGroupCollectionState *state() const { return m_state; }
    ChatGroupCollectionListView *listView() const { return m_list; }
    Shown shown() const;
    // The title and message of the empty state as shown.
    QString emptyTitle() const;
    QString emptyMessage() const;
    QWidget *refreshProgress() const { return m_progress; }

    // Reloads keeping what is shown (pull to refresh, the retry button).
    void refresh();
    void join(const ChatGroupSummary &group);
    bool isJoining(qint64 groupId) const { return m_joining.contains(groupId); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void update();
    void startList(const SessionIdentity &identity);
    void applyFilter();
    void open(const ChatGroupSummary &group);
    void joined(qint64 groupId, const QString &status);
    static QCoro::Task<> runJoin(QPointer<ChatGroupCollectionBody> self,
                                 ProviderContainer *container, ChatGroupSummary group);
    static QCoro::Task<> joinOnce(QPointer<ChatGroupCollectionBody> self,
                                  ProviderContainer *container, ChatGroupSummary group);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    ChatGroupCollectionOptions m_options;
    ChatGroupCollectionMode m_mode;
    std::optional<SessionIdentity> m_identity;
    QString m_query;
    std::optional<qint64> m_reloadToken;
    ChatGroupCollectionState *m_state = nullptr;
    QStackedWidget *m_stack;
    QWidget *m_loadingState;
    QWidget *m_errorState;
    QWidget *m_emptyState;
    QLabel *m_emptyTitle;
    QLabel *m_emptyMessage;
    ChatGroupCollectionListView *m_list;
    QWidget *m_progress;
    QSet<qint64> m_joining;
    std::unordered_map<qint64, std::unique_ptr<ActionGuard>> m_joinGuards;
};

} // namespace orvat
