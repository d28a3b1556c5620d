#pragma once

#include "app/session/session_state.h"
#include "app/viewmodels/creator/creator_homepage_preview_draft.h"
#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QStackedWidget;

namespace orvat {

class CreatorAboutTab;
class CreatorProfileHeader;
class CreatorTabList;
class OrvatHeaderTabView;
class ProviderContainer;
struct CreatorDetailViewState;

// The creator homepage ("/creators/:creator_id"): the profile header above
// the tabs "动态", "社区" and "关于", which share one header that folds away
// as the current tab scrolls. Opened from a chat profile it knows the
// creator's user id before the detail does; opened by the creator tools
// with a draft it previews unsaved edits and writes nothing.
class CreatorDetailPage : public QWidget
{
    Q_OBJECT
public:
    enum class Shown { loading, error, content };
    enum Tab { postsTab = 0, communityTab = 1, aboutTab = 2 };

    CreatorDetailPage(ProviderContainer &container, qint64 creatorId,
                      std::optional<qint64> chatUserId = std::nullopt,
                      std::optional<CreatorHomepagePreviewDraft> previewDraft = std::nullopt,
                      QWidget *parent = nullptr);
    ~CreatorDetailPage() override;

    qint64 creatorId() const { return m_creatorId; }
    bool isPreview() const { return m_preview.has_value(); }
    Shown shown() const;
    QAbstractButton *reloadButton() const { return m_reload; }
    CreatorProfileHeader *header() const { return m_header; }
    OrvatHeaderTabView *tabView() const { return m_tabs; }
    // The three tabs' pages, also before they are first shown.
    CreatorTabList *postsList() const;
    CreatorTabList *communityList() const;
    CreatorAboutTab *about() const;
    // The add-friend bar and the round publish button; null when not shown.
    QWidget *friendBar() const { return m_friendBar; }
    QAbstractButton *publishButton() const { return m_publish; }
    // The user the friend actions are for, when they are shown.
    std::optional<qint64> friendActionsUserId() const { return m_friendUserId; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void update();
    void showState(const CreatorDetailViewState &state);
    void updateFriendActions(const QString &shownName);
    void placePublishButton();
    void nearEnd(int tab);
    QWidget *takePage(int index);
    SessionIdentity identity() const;
    bool sameSession(const SessionIdentity &identity) const;

    static QCoro::Task<> runRefresh(QPointer<CreatorDetailPage> page);
    static QCoro::Task<> runFollow(QPointer<CreatorDetailPage> page);
    static QCoro::Task<> runEnterCommunity(QPointer<CreatorDetailPage> page);
    static QCoro::Task<> runOpenPost(QPointer<CreatorDetailPage> page, qint64 postId);
    static QCoro::Task<> runOpenContact(QPointer<CreatorDetailPage> page, QUrl address);

    void refreshFromUser();
    void toggleFollow();
    void enterCommunity();
    void openPost(qint64 postId);
    void openCommunity();
    void openContact(const QString &handle);
    void sendMessage();
    void share();
    void publish();
    void editHomepage();
    void leave();
    void toast(const QString &text);
    void push(const QString &location);

    ProviderWatcher m_watcher;
    ProviderContainer &m_container;
    const qint64 m_creatorId;
    const std::optional<qint64> m_chatUserId;
    const std::optional<CreatorHomepagePreviewDraft> m_preview;

    QStackedWidget *m_stack;
    QWidget *m_loading;
    QWidget *m_error;
    QAbstractButton *m_reload;
    QWidget *m_content;
    CreatorProfileHeader *m_header;
    OrvatHeaderTabView *m_tabs = nullptr;
    QPointer<CreatorTabList> m_posts;
    QPointer<CreatorTabList> m_community;
    QPointer<CreatorAboutTab> m_about;
    // The pages the tab view has not asked for yet.
    std::array<std::unique_ptr<QWidget>, 3> m_unbuilt;
    QAbstractButton *m_publish;
    QPointer<QWidget> m_friendBar;
    QPointer<QWidget> m_menu;

    // What the friend decisions read: the loaded detail, kept while the
    // refresh after coming back from a post runs.
    std::optional<CreatorDetail> m_friendDetail;
    std::optional<qint64> m_friendUserId;
    std::optional<bool> m_menuIsFriend;
    QString m_menuName;
    std::optional<CreatorDetail> m_shownDetail;
    bool m_ownHomepage = false;
    bool m_canMessage = false;

    bool m_openingPost = false;
    bool m_entering = false;
    std::optional<SessionIdentity> m_returnRefreshIdentity;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvat
