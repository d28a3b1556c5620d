#pragma once

#include "framework/state/provider_container.h"
#include "managed_comment_rows.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;

namespace orvat {

class ManagedCommentRowWidget;
class OrvatSecondaryTabBar;
template <typename Item> class OrvatPagedList;
template <typename Row> class RowListSource;

// One kind of a creator's managed content ("帖子" or "评论"): the notice when
// hiding is not available, the filter "全部"/"已处理", and one pooled list of
// cards that loads more within 180 pixels of its end. Pulling down reloads.
class CreatorCommentsPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int loadMoreDistance = 180;

    CreatorCommentsPage(ProviderContainer &container, ManagedContentKind kind, qint64 creatorId,
                        QWidget *parent = nullptr);
    ~CreatorCommentsPage() override;

    ManagedContentKind kind() const { return m_kind; }
    CreatorCommentsViewModel &viewModel() const;
    const CreatorCommentsState &state() const;
    QLabel *hidingNotice() const { return m_notice; }
    OrvatSecondaryTabBar *filterTabs() const { return m_filter; }
    OrvatPagedList<ManagedCommentRow> *list() const { return m_list; }
    const std::vector<ManagedCommentRow> &rows() const { return m_rows; }
    // The pooled rows in view, top to bottom.
    QList<ManagedCommentRowWidget *> rowWidgets() const;

    // The actions of a card.
    void openSource(const ManagedComment &item);
    void removeItem(const ManagedComment &item, bool own);

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> runOpen(QPointer<CreatorCommentsPage> self, ManagedComment item);
    static QCoro::Task<> runAuthorDelete(QPointer<CreatorCommentsPage> self, ManagedComment item);
    static QCoro::Task<> runViolation(QPointer<CreatorCommentsPage> self, ManagedComment item);

    void refresh();
    void selectFilter(int index);
    void checkEndAfterLayout();
    void scrolled();
    bool canHide() const;

    ProviderContainer &m_container;
    ManagedContentKind m_kind;
    qint64 m_creatorId;
    const StateNotifierProviderFamily<CreatorCommentsViewModel, qint64> *m_family;
    ProviderSubscription m_stateSubscription;
    ProviderSubscription m_hideSubscription;
    QLabel *m_notice = nullptr;
    OrvatSecondaryTabBar *m_filter = nullptr;
    RowListSource<ManagedCommentRow> *m_source = nullptr;
    OrvatPagedList<ManagedCommentRow> *m_list = nullptr;
    std::vector<ManagedCommentRow> m_rows;
    bool m_endCheckQueued = false;
};

} // namespace orvat
