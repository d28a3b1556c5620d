#pragma once

#include "app/viewmodels/community/community_page_ui.h"

#include <QWidget>
#include <memory>

class QAbstractButton;
class QStackedWidget;

namespace orvat {

class CommunityDiscussionBarWidget;
class CommunityList;
class CommunityPageState;
class ProviderContainer;
struct CommunityRowActions;

// The page of "/communities/:community_id": the community's head and its
// posts in one virtualised list, with the discussion bar below. It owns the
// page state for its whole life and is its UI: toasts, the delete question,
// the hold reason sheet, the pages it opens and the share sheet.
class CommunityDetailPage : public QWidget, private CommunityPageUi
{
    Q_OBJECT
public:
    CommunityDetailPage(ProviderContainer &container, qint64 communityId,
                        QWidget *parent = nullptr);
    ~CommunityDetailPage() override;

    CommunityPageState &state() const { return *m_state; }
    CommunityList *list() const { return m_list; }
    CommunityDiscussionBarWidget *discussionBar() const { return m_bar; }
    // What the page shows now: the spinner, the error with "重新加载", or
    // the list with its bar.
    QWidget *currentBody() const;
    QWidget *errorBody() const { return m_error; }
    QAbstractButton *reloadButton() const { return m_reload; }

private:
    void toast(const QString &text, CommunityPageToast kind) override;
    QCoro::Task<bool> confirmDelete(QString title, QString message) override;
    QCoro::Task<std::optional<CommunityModerationReason>> askHoldReason() override;
    QCoro::Task<bool> openReport(QString targetType, qint64 targetId, QString title) override;
    QCoro::Task<> pushAndWait(QString location) override;
    void leave() override;
    void share(QString targetType, qint64 targetId) override;

    std::shared_ptr<CommunityRowActions> makeRowActions();
    void sync();

    ProviderContainer &m_container;
    const qint64 m_communityId;
    QStackedWidget *m_stack;
    QWidget *m_loading;
    QWidget *m_error;
    QAbstractButton *m_reload;
    QWidget *m_content;
    CommunityList *m_list;
    CommunityDiscussionBarWidget *m_bar;
    std::unique_ptr<CommunityPageState> m_state;
    bool m_started = false;
};

} // namespace orvat
