#pragma once

#include "framework/state/provider_container.h"
#include "managed_comment_rows.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;

namespace orvat {

class CreatorCommentsPage;
class MineSettingRow;
class OrvatSecondaryAppBar;
class OrvatSecondaryTabBar;

// "内容管理": the posts and comments of a creator's communities (the user's
// own, or those of a creator the user manages) in the tabs "帖子" and "评论",
// under one community filter that applies to both lists at once.
class CreatorContentManagementPage : public QWidget
{
    Q_OBJECT
public:
    CreatorContentManagementPage(ProviderContainer &container, std::optional<qint64> creatorId,
                                 std::optional<QString> creatorName, ManagedContentKind initialTab,
                                 QWidget *parent = nullptr);
    ~CreatorContentManagementPage() override;

    OrvatSecondaryAppBar *appBar() const { return m_appBar; }
    QLabel *scopeNotice() const { return m_scope; }
    MineSettingRow *communityRow() const { return m_communityRow; }
    OrvatSecondaryTabBar *tabBar() const { return m_tabBar; }
    CreatorCommentsPage *tab(ManagedContentKind kind) const;
    int currentTab() const;

    // "社区": the picker, then the choice applied to both lists.
    void pickCommunity();
    // Applies a community (id 0: all) to both lists.
    void applyCommunity(const ManagedCommunity &community);

    static QString scopeText(std::optional<qint64> creatorId,
                             const std::optional<QString> &creatorName);

private:
    static QCoro::Task<> runPick(QPointer<CreatorContentManagementPage> self);
    void refresh();

    ProviderContainer &m_container;
    std::optional<qint64> m_creatorId;
    OrvatSecondaryAppBar *m_appBar = nullptr;
    QLabel *m_scope = nullptr;
    MineSettingRow *m_communityRow = nullptr;
    OrvatSecondaryTabBar *m_tabBar = nullptr;
    QStackedWidget *m_tabs = nullptr;
    CreatorCommentsPage *m_posts = nullptr;
    CreatorCommentsPage *m_comments = nullptr;
    ProviderSubscription m_postsState;
    ProviderSubscription m_commentsState;
};

} // namespace orvat
