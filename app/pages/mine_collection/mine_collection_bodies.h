#pragma once

#include "app/models/creator/creator_summary.h"
#include "app/models/post/feed_post.h"
#include "app/stores/creator/creator_follow_event.h"
#include "framework/widgets/provider_watcher.h"
#include "paged_collection.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <array>
#include <qcoro/qcorotask.h>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace orvat {

class MineCollectionEmptyState;
class MineCollectionErrorState;
class MineCollectionFooter;
class MineCommunitiesState;
class OrvatSecondaryTabView;

// "我的动态": four tabs ("全部", "日常", "创作", "社区"), each its own list kept
// for the body's lifetime. A post whose page answers true (it was deleted)
// leaves the list.
class MinePostsBody : public QWidget
{
    Q_OBJECT
public:
    static const std::array<QString, 4> &tabLabels();
    // The post type each tab asks for; none for "全部".
    static std::optional<QString> tabPostType(int index);

    MinePostsBody(ProviderContainer &container, QWidget *parent = nullptr);

    OrvatSecondaryTabView *tabView() const { return m_tabs; }
    // The list of a tab once it was shown; null before.
    PagedCollection<FeedPost> *list(int index) const { return m_lists[size_t(index)]; }
    int currentIndex() const;
    // The app bar's "刷新": the selected tab reloads, keeping what it shows.
    void refresh();
    void open(const FeedPost &post);

private:
    QWidget *makeList(int index);
    static QCoro::Task<> openPost(QPointer<MinePostsBody> self, int index, FeedPost post);

    ProviderContainer &m_container;
    std::array<QPointer<PagedCollection<FeedPost>>, 4> m_lists;
    OrvatSecondaryTabView *m_tabs;
};

// "我的关注": the followed creators, a fresh list whenever a follow changes.
class MineCreatorsBody : public QWidget
{
    Q_OBJECT
public:
    MineCreatorsBody(ProviderContainer &container, QString glyph, QString emptyTitle,
                     QWidget *parent = nullptr);

    PagedCollection<CreatorSummary> *list() const { return m_list; }
    void unfollow(const CreatorSummary &creator);
    bool isUnfollowing(qint64 creatorId) const { return m_busy.contains(creatorId); }

private:
    void update();
    void startList();
    // The tile of that creator in view, if any, takes presses again.
    void showIdle(qint64 creatorId);
    static QCoro::Task<> runUnfollow(QPointer<MineCreatorsBody> self, ProviderContainer *container,
                                     CreatorSummary creator);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QString m_glyph;
    QString m_emptyTitle;
    std::optional<CreatorFollowCoordinatorState> m_followState;
    QPointer<PagedCollection<CreatorSummary>> m_list;
    QSet<qint64> m_busy;
};

// "我的社区": the communities created ("我创建的") and joined ("我加入的").
class MineCommunitiesBody : public QWidget
{
    Q_OBJECT
public:
    enum class Shown { loading, error, empty, list };

    MineCommunitiesBody(ProviderContainer &container, QString glyph, QString emptyTitle,
                        QWidget *parent = nullptr);

    MineCommunitiesState &state() const { return *m_state; }
    Shown shown() const { return m_shown; }
    // The section labels and tiles shown, top to bottom.
    QWidget *content() const { return m_content; }
    void reload();

protected:
    // F5 reloads, as a pull would.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void update();
    void checkLoadMore();

    ProviderContainer &m_container;
    MineCommunitiesState *m_state;
    Shown m_shown = Shown::loading;
    QStackedWidget *m_stack;
    QWidget *m_loading;
    MineCollectionErrorState *m_error;
    MineCollectionEmptyState *m_empty;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
};

// A collection without a list of its own: the empty state, and no request.
class MinePlaceholderBody : public QWidget
{
public:
    MinePlaceholderBody(QString glyph, QString emptyTitle, QWidget *parent = nullptr);
    MineCollectionEmptyState *emptyState() const { return m_empty; }

private:
    MineCollectionEmptyState *m_empty;
};

} // namespace orvat
