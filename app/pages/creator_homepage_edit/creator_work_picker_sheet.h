#pragma once

#include "app/models/post/feed_post.h"
#include "app/services/media/network_image_loader.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;

namespace orvat {

class FeedRepository;

// The sheet in which a creator picks a work to feature: the account's own
// published creator posts not featured already, in one list whose last row
// pages ("加载更多", "加载中…", "加载失败，点击重试"). Choosing a row closes
// the sheet with that post.
class CreatorWorkPickerSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal heightFraction = 0.72;

    CreatorWorkPickerSheet(std::shared_ptr<FeedRepository> repository,
                           std::shared_ptr<NetworkImageLoader> images, QSet<qint64> excluded,
                           QWidget *parent = nullptr);

    QListView *list() const { return m_list; }
    QList<FeedPost> candidates() const { return m_candidates; }
    bool hasMore() const { return m_hasMore; }
    bool loading() const { return m_loading; }
    // The footer row's text; empty without one.
    QString footerText() const;
    void loadMore();
    void choose(int row);

signals:
    void chosen(const orvat::FeedPost &post);

private:
    static QCoro::Task<> loadPage(QPointer<CreatorWorkPickerSheet> self,
                                  std::shared_ptr<FeedRepository> repository,
                                  std::optional<QString> cursor, quint64 generation);
    void update();
    void loadThumbnail(int row);

    std::shared_ptr<FeedRepository> m_repository;
    std::shared_ptr<NetworkImageLoader> m_images;
    QSet<qint64> m_excluded;
    QList<FeedPost> m_candidates;
    QSet<qint64> m_listed;
    std::optional<QString> m_cursor;
    bool m_hasMore = true;
    bool m_loadedOnce = false;
    bool m_loading = false;
    bool m_failed = false;
    quint64 m_generation = 0;
    std::map<int, ImageLoadHandle> m_thumbnails;

    QStackedWidget *m_stack;
    QWidget *m_spinnerView;
    QWidget *m_errorView;
    QLabel *m_emptyView;
    QListView *m_list;
    QStandardItemModel *m_model;
};

// Opens the sheet over `context`; the chosen post, or nothing when dismissed.
QCoro::Task<std::optional<FeedPost>> pickCreatorWork(QPointer<QWidget> context,
                                                     std::shared_ptr<FeedRepository> repository,
                                                     std::shared_ptr<NetworkImageLoader> images,
                                                     QSet<qint64> excluded);

} // namespace orvat
