#pragma once

#include "app/components/common/text/orvat_label.h"
#include "framework/state/provider_container.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace orvat {

class BookmarkNavigationRow;
class BookmarkOperationFeedback;
class OrvatPullRefreshArea;
class OrvatSecondaryAppBar;

// "我的收藏": the two system views, the user's groups with a search, the
// way to the management page and the button that creates a group. Reads the
// groups again when it opens and whenever the app comes back to the front.
class BookmarkGroupsPage : public QWidget
{
    Q_OBJECT
public:
    explicit BookmarkGroupsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~BookmarkGroupsPage() override;

    OrvatSecondaryAppBar *appBar() const { return m_appBar; }
    // The page's list: a full pull reads the groups again.
    OrvatPullRefreshArea *pullArea() const { return m_scroll; }
    QLabel *quotaLine() const { return m_quota; }
    BookmarkNavigationRow *allRow() const { return m_all; }
    BookmarkNavigationRow *ungroupedRow() const { return m_ungrouped; }
    QPushButton *manageButton() const { return m_manage; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *emptyText() const { return m_empty; }
    QPushButton *clearSearchButton() const { return m_clearEmpty; }
    QWidget *loadErrorCard() const { return m_errorCard; }
    QPushButton *createButton() const { return m_create; }
    BookmarkOperationFeedback *feedback() const { return m_feedback; }
    // The rows of the groups shown, in order.
    QList<BookmarkNavigationRow *> groupRows() const;

    void reload();
    void open(const QString &groupId);
    void leave();
    void createGroup();

private:
    void refresh();

    ProviderContainer &m_container;
    ProviderSubscription m_controllerSubscription;
    ProviderSubscription m_identitySubscription;
    bool m_editorOpen = false;
    OrvatSecondaryAppBar *m_appBar = nullptr;
    OrvatPullRefreshArea *m_scroll = nullptr;
    OrvatLabel *m_quota = nullptr;
    BookmarkNavigationRow *m_all = nullptr;
    BookmarkNavigationRow *m_ungrouped = nullptr;
    QPushButton *m_manage = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_errorCard = nullptr;
    OrvatLabel *m_errorText = nullptr;
    QPushButton *m_errorRetry = nullptr;
    OrvatLabel *m_empty = nullptr;
    QPushButton *m_clearEmpty = nullptr;
    QWidget *m_groups = nullptr;
    QVBoxLayout *m_groupsLayout = nullptr;
    BookmarkOperationFeedback *m_feedback = nullptr;
    QPushButton *m_create = nullptr;
};

} // namespace orvat
