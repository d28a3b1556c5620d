#pragma once

#include "app/models/im/im_message.h"
#include "app/session/session_state.h"
#include "framework/state/provider_container.h"
#include "message_search_rules.h"

#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

// The history search of one conversation, without widgets. It pages older
// messages in from the IM client (100 a page, up to three pages a load), keeps
// them for its own life and filters them locally by keyword, kind, the ended
// private-chat guards and visibility. It belongs to the session identity it
// was made under: when that ends it forgets what it loaded and loads no more.
class RecentMessageSearchState : public QObject
{
    Q_OBJECT
public:
    static constexpr int pageSize = 100;
    static constexpr int pagesPerLoad = 3;

    // What the results area shows, the first that applies.
    enum class Area {
        blank,   // the first load is running
        failed,  // "聊天记录加载失败" with "重试"
        prompt,  // "输入关键词查找聊天记录"
        noMatch, // areaText()
        images,  // imageDays()
        list,    // results()
    };
    // The button under the results.
    enum class Footer { loading, failed, more, end };

    // Starts the first load on a later turn of the event loop.
    RecentMessageSearchState(ProviderContainer &container, ImConversationKey conversation,
                             QObject *parent = nullptr);
    ~RecentMessageSearchState() override;

    const ImConversationKey &conversation() const { return m_conversation; }
    bool isPrivate() const { return m_conversation.kind == ImConversationKind::c2c; }

    // The field's text; only filters what is loaded.
    void setQuery(const QString &query);
    void selectFilter(MessageSearchFilter filter);
    // The footer's button and "重试".
    void requestLoad();
    // The results were scrolled near their end: loads unless the last load
    // failed (then only the buttons load).
    void reachedEnd();
    // One load, completing when it ended (at once when one runs already).
    QCoro::Task<> load();

    QString query() const { return m_query; }
    // The query trimmed; compared ignoring case.
    QString keyword() const { return m_query.trimmed(); }
    MessageSearchFilter filter() const { return m_filter; }
    const QList<ImMessagePtr> &messages() const { return m_messages; }
    const std::optional<QString> &error() const { return m_error; }
    bool loading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    const std::optional<QString> &cursor() const { return m_cursor; }
    const SessionIdentity &identity() const { return m_identity; }
    // The signed-in user's id when the page opened.
    const QString &openedUserId() const { return m_openedUserId; }

    // Still the session the search was opened under, not signing out.
    bool isCurrent() const;
    // Whether the guards let `message` be shown (always in a group).
    bool permitsShown(const ImMessage &message) const;
    QList<ImMessagePtr> results() const;
    QList<MessageSearchDay> imageDays() const;

    Area area() const;
    QString areaText() const;
    // "以下是含有 “…” 的聊天记录" with a keyword outside the image filter,
    // else empty.
    QString heading() const;
    Footer footer() const;
    QString footerText() const;

    // The time label of a result now.
    QString timeLabel(const ImMessage &message) const;
    // The zone labels and days are shown in (tests pin it).
    void setTimeZone(const QTimeZone &zone);
    const QTimeZone &timeZone() const { return m_zone; }

signals:
    // Anything shown changed.
    void changed();

private:
    static QCoro::Task<> runLoad(QPointer<RecentMessageSearchState> self);
    void sessionMoved();
    bool guardsReady() const;
    QList<ImMessagePtr> visible(MessageSearchFilter filter, const QString &keyword) const;

    ProviderContainer &m_container;
    const ImConversationKey m_conversation;
    SessionIdentity m_identity;
    QString m_openedUserId;
    QTimeZone m_zone = QTimeZone::systemTimeZone();

    QString m_query;
    MessageSearchFilter m_filter = MessageSearchFilter::all;
    QList<ImMessagePtr> m_messages;
    std::optional<QString> m_error;
    bool m_loading = false;
    bool m_hasMore = true;
    std::optional<QString> m_cursor;
    std::vector<ProviderSubscription> m_listeners;
};

} // namespace orvat
