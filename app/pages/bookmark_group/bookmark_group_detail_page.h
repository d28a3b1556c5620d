#pragma once

#include "app/components/common/text/orvat_label.h"
#include "bookmark_detail_rows.h"
#include "framework/state/provider_container.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orvat {

template <typename Item> class OrvatPagedList;
template <typename Row> class RowListSource;
class BookmarkDetailRowWidget;
class BookmarkGroupDetailState;
class BookmarkOperationFeedback;
class OrvatSecondaryAppBar;

// The bookmarks of one group, or of the system views "全部收藏" ("all") and
// "未分组" ("ungrouped"), in one virtualised list: the posts with their
// organise actions (move to a group, remove the bookmark), the paging row and
// the bookmarks whose post can no longer be viewed, with the outcome panel
// and, for a group, its delete button below.
class BookmarkGroupDetailPage : public QWidget
{
    Q_OBJECT
public:
    BookmarkGroupDetailPage(ProviderContainer &container, QString groupId,
                            QWidget *parent = nullptr);
    ~BookmarkGroupDetailPage() override;

    BookmarkGroupDetailState &state() const { return *m_state; }
    OrvatSecondaryAppBar *appBar() const { return m_appBar; }
    OrvatPagedList<BookmarkDetailRow> *list() const { return m_list; }
    const std::vector<BookmarkDetailRow> &rows() const { return m_rows; }
    // The pooled row widgets in view, top to bottom.
    QList<BookmarkDetailRowWidget *> rowWidgets() const;
    QWidget *missingCard() const { return m_missingCard; }
    QWidget *loadErrorCard() const { return m_errorCard; }
    QPushButton *deleteButton() const { return m_delete; }
    BookmarkOperationFeedback *feedback() const { return m_feedback; }
    QString title() const;

    void reload();
    void loadMore();
    void moveBookmark(const QString &postId, bool unavailable);
    void remove(const QString &postId);
    void deleteGroup();
    void leave();
    void openPost(qint64 postId);

private:
    void update();
    void refreshHeader();
    static QCoro::Task<> runMove(QPointer<BookmarkGroupDetailPage> self, QString postId,
                                 bool unavailable);
    static QCoro::Task<> runRemove(QPointer<BookmarkGroupDetailPage> self, QString postId);
    static QCoro::Task<> runDelete(QPointer<BookmarkGroupDetailPage> self);

    ProviderContainer &m_container;
    QString m_groupId;
    BookmarkGroupDetailState *m_state;
    bool m_moving = false;
    ProviderSubscription m_controllerSubscription;
    OrvatSecondaryAppBar *m_appBar = nullptr;
    RowListSource<BookmarkDetailRow> *m_source = nullptr;
    OrvatPagedList<BookmarkDetailRow> *m_list = nullptr;
    std::vector<BookmarkDetailRow> m_rows;
    // What m_rows showed after the last update: its posts and the marks.
    std::size_t m_shownPosts = 0;
    std::optional<QString> m_shownOrganising;
    std::optional<QString> m_shownActing;
    QProgressBar *m_progress = nullptr;
    QWidget *m_missingCard = nullptr;
    QWidget *m_errorCard = nullptr;
    OrvatLabel *m_errorText = nullptr;
    BookmarkOperationFeedback *m_feedback = nullptr;
    QPushButton *m_delete = nullptr;
};

} // namespace orvat
