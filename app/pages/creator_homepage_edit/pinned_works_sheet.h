#pragma once

#include "app/models/creator/creator_homepage.h"
#include "app/models/post/feed_post.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QListView;
class QStandardItem;
class QStandardItemModel;

namespace orvat {

class FeaturedWorksEditor;
class FeedRepository;

// "置顶作品（最多3篇）": the chosen works in order (drag or "上移"/"下移" to
// reorder, remove), and below them the account's published creator posts as
// check rows in one list paged by its last row. "完成" closes with the choice.
class PinnedWorksSheet : public QWidget
{
    Q_OBJECT
public:
    PinnedWorksSheet(std::shared_ptr<FeedRepository> repository,
                     QList<CreatorFeaturedWork> selection, QWidget *parent = nullptr);

    QList<CreatorFeaturedWork> selection() const { return m_selection; }
    QListView *list() const { return m_list; }
    QList<FeedPost> candidates() const { return m_candidates; }
    // Checks or unchecks the candidate at `row` as a click does.
    void toggle(int row);
    void loadMore();
    QString footerText() const;

signals:
    void done(const QList<orvat::CreatorFeaturedWork> &selection);

private:
    static QCoro::Task<> loadPage(QPointer<PinnedWorksSheet> self,
                                  std::shared_ptr<FeedRepository> repository,
                                  std::optional<QString> cursor);
    void update();
    void updateChecks();

    std::shared_ptr<FeedRepository> m_repository;
    QList<CreatorFeaturedWork> m_selection;
    QList<FeedPost> m_candidates;
    QSet<qint64> m_listed;
    std::optional<QString> m_cursor;
    bool m_hasMore = true;
    bool m_loadedOnce = false;
    bool m_loading = false;
    bool m_failed = false;
    bool m_updating = false;

    FeaturedWorksEditor *m_editor;
    QListView *m_list;
    QStandardItemModel *m_model;
};

QCoro::Task<std::optional<QList<CreatorFeaturedWork>>>
editPinnedWorks(QPointer<QWidget> context, std::shared_ptr<FeedRepository> repository,
                QList<CreatorFeaturedWork> selection);

// The three link fields' texts (xiaohongshu, weibo, bilibili).
struct SocialLinkTexts
{
    QString xiaohongshu;
    QString weibo;
    QString bilibili;
};

// "社交链接": three fields pre-filled from `current`; "完成" answers them,
// "关闭" nothing.
QCoro::Task<std::optional<SocialLinkTexts>> editSocialLinks(QPointer<QWidget> context,
                                                            SocialLinkTexts current);

} // namespace orvat
