/*
 * Declares the composer page and the state it gathers before publishing. Text lives in the edit
 * widget, images in ComposerImageQueue, and topics, community and location in the page's own
 * members, which snapshotDraft() collects into one PostDraft. PostPublicationFlow does the
 * publishing and reads back from the page through the privately inherited PostPublicationHost.
 * User actions enter through plain void methods that start static coroutines. The boolean flags
 * record which of these is under way, and code that changes page state calls sync() afterwards.
 */
#pragma once

#include "app/models/post/content_topic.h"
#include "app/session/session_state.h"
#include "app/stores/post/post_draft.h"
#include "app/viewmodels/post_composer/post_publication_flow.h"
#include "framework/state/provider_container.h"
#include "publish_post_args.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace orvat {

class AppLifecycle;
class ComposerImageQueue;
class MineInlineNotice;
class MineSettingRow;
class OrvatAppBarTextAction;
class OrvatImagePreview;
class OrvatSecondaryAppBar;
class PostDraftStore;
class PostImageGrid;
class PublishLocationLine;
class PublishPostTextEdit;
class PublishTopicChips;

// "发布动态" / "发布作品": writing a post with its images, topics, location and
// community. Keeps the account's local draft of this entry point (restored
// on open, saved from the exit prompt, and saved unasked when the window
// closes or the account signs out with edits), uploads the images in the
// background, shows the watermarked preview and publishes once.
class PublishPostPage : public QWidget, private PostPublicationHost
{
    Q_OBJECT
public:
    // The container is kept by reference, so it must outlive the page; the args are kept by value.
    PublishPostPage(ProviderContainer &container, PublishPostArgs args, QWidget *parent = nullptr);
    ~PublishPostPage() override;

    const PublishPostArgs &args() const { return m_args; }
    // Empty when no draft can be stored for the account: restoring does nothing, and choosing to
    // save at exit shows a message and stays on the page.
    const std::optional<PostDraftScope> &draftScope() const { return m_scope; }
    ComposerImageQueue &images() const { return *m_images; }
    PostPublicationFlow &publication() const { return *m_flow; }

    QList<ContentTopic> topics() const { return m_topics; }
    std::optional<qint64> communityId() const { return m_communityId; }
    std::optional<QString> communityName() const { return m_communityName; }
    std::optional<QString> locationText() const { return m_locationText; }
    bool showLocation() const { return m_showLocation; }

    // The topic, location and community pickers test this before opening and again once answered,
    // since the page can become locked while a picker is up.
    bool editingLocked() const;
    // Decides both whether leaving asks first and whether an unasked save is worth making.
    bool hasEdits() const;
    bool sessionChanged() const { return m_sessionChanged; }
    bool draftLoading() const { return m_draftLoading; }
    bool draftSaving() const { return m_draftSaving; }
    // Stays true until another restore starts or the stored draft is deleted. Meanwhile unasked
    // saves are held back, so the unread draft is not overwritten.
    bool draftReadFailed() const { return m_draftReadFailed; }
    bool draftRestored() const { return m_draftRestored; }
    bool isLeaving() const { return m_leaving; }
    // Popping needs no prompt: leaving was settled, or there is nothing to lose.
    bool popAllowed() const;

    // The widgets tests and assistive technology reach.
    OrvatSecondaryAppBar *appBar() const { return m_bar; }
    OrvatAppBarTextAction *publishAction() const { return m_action; }
    PublishPostTextEdit *textEdit() const { return m_text; }
    QLabel *counter() const { return m_counter; }
    PostImageGrid *imageGrid() const { return m_grid; }
    // What a tapped prepared tile opens full screen.
    OrvatImagePreview *imagePreview() const { return m_preview; }
    MineSettingRow *watermarkRow() const { return m_watermarkRow; }
    MineSettingRow *locationRow() const { return m_locationRow; }
    PublishLocationLine *locationLine() const { return m_locationLine; }
    MineSettingRow *topicsRow() const { return m_topicsRow; }
    PublishTopicChips *topicChips() const { return m_chips; }
    MineSettingRow *communityRow() const { return m_communityRow; }
    MineInlineNotice *notice() const { return m_notice; }
    QPushButton *retryReadButton() const { return m_retryRead; }
    QPushButton *deleteDraftButton() const { return m_deleteDraft; }
    QWidget *form() const { return m_form; }

    // The back action and every refused pop: asks, saves or leaves.
    void requestExit();
    void selectTopics();
    void selectLocation();
    void selectCommunity();
    void clearLocation();
    // Ignored for the activity's own topic, and while editing is locked.
    void removeTopic(qint64 id);
    void editWatermark();
    // Needs at least two images, otherwise it returns without opening the sheet.
    void sortImages();
    // The prepared picture at `index` of `urls` full screen.
    void openImagePreview(int index, const QStringList &urls);
    // Reloads from the store and, when a draft is found, replaces the text in the editor with the
    // stored text.
    void restoreDraft();
    void deleteUnreadableDraft();

    // The draft this page would save now.
    PostDraft snapshotDraft() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // PostPublicationHost
    PostComposerInput composerInput() const override;
    ComposerImagesState composerImages() const override;
    ComposerPageGate pageGate() const override;
    // Asked again after a wait, because the account can change while a dialog or a store call is
    // pending.
    bool sameSession() const override;
    // Lets the flow close the draft once a post id exists. Without a scope the task finishes
    // without touching the store.
    QCoro::Task<> completeDraft(qint64 postId) override;

    void buildLayout();
    void sync();
    void syncAction();
    void askPreview();
    void installLeaveGuard();
    void identityChanged(const SessionIdentity &identity);
    // Starts a save that holds the window's close back until it ends.
    void windowClosing();
    bool mayKeepUnasked() const;
    void leaveEditor();
    void openPublishedPost(qint64 postId);
    void toast(const QString &text);
    QList<ContentTopic> initialTopics() const;
    // Names the topic that a restore keeps from the page and that removeTopic() refuses to drop.
    // Empty means no topic is fixed.
    std::optional<qint64> activityTopicId() const;

    // Static and given a QPointer because the page can be deleted while one of these is suspended.
    // The pointer then reads null, so test it after a co_await before touching a member.
    static QCoro::Task<> runRestore(QPointer<PublishPostPage> self);
    static QCoro::Task<> runExit(QPointer<PublishPostPage> self);
    static QCoro::Task<> runDeleteUnreadable(QPointer<PublishPostPage> self);
    static QCoro::Task<> runTopics(QPointer<PublishPostPage> self);
    static QCoro::Task<> runLocation(QPointer<PublishPostPage> self);
    static QCoro::Task<> runCommunity(QPointer<PublishPostPage> self);
    static QCoro::Task<> runWatermark(QPointer<PublishPostPage> self);
    static QCoro::Task<> runSort(QPointer<PublishPostPage> self);
    static QCoro::Task<> loadCommunityName(QPointer<PublishPostPage> self, qint64 id);
    static QCoro::Task<> leaveLater(QPointer<PublishPostPage> self);
    // Answers false at once when a prompt is needed; the real exit follows later through
    // leaveLater().
    static QCoro::Task<bool> guardPop(QPointer<PublishPostPage> self);

    ProviderContainer &m_container;
    const PublishPostArgs m_args;
    // Fixed for the page's lifetime. A reported identity that differs from it ends the editing
    // session instead of moving the text to another account.
    const SessionIdentity m_identity;
    // Shared so that a running save can keep the store alive after the page is gone.
    std::shared_ptr<PostDraftStore> m_store;
    std::optional<PostDraftScope> m_scope;
    // The creator composer opens for no community and no activity, whatever
    // the route carried; the draft scope still keeps the route's values.
    const std::optional<qint64> m_initialCommunityId;
    const std::optional<qint64> m_activityId;

    // These two have no default value, so the constructor must set them before an accessor
    // dereferences them.
    ComposerImageQueue *m_images;
    PostPublicationFlow *m_flow;
    ProviderSubscription m_identitySubscription;
    // May be null, in which case windowClosing() saves nothing.
    QPointer<AppLifecycle> m_lifecycle;

    // An id without a name is a valid state: the name is then fetched after the restore.
    std::optional<qint64> m_communityId;
    std::optional<QString> m_communityName;
    QList<ContentTopic> m_topics;
    std::optional<QString> m_locationText;
    // True is also the value clearLocation() goes back to.
    bool m_showLocation = true;

    bool m_draftLoading = false;
    bool m_draftSaving = false;
    bool m_draftReadFailed = false;
    bool m_draftRestored = false;
    // Keeps a second back press from stacking another prompt on the open one.
    bool m_exitPromptOpen = false;
    // Set together with m_leaving once leaving is settled.
    bool m_allowPop = false;
    bool m_leaving = false;
    // Goes true once and is not reset; a page whose account changed can only be left.
    bool m_sessionChanged = false;
    bool m_hasText = false;
    bool m_started = false;
    // Takes the router's answer, so an attempt that found no router or was refused can be
    // repeated.
    bool m_guardInstalled = false;

    OrvatSecondaryAppBar *m_bar = nullptr;
    OrvatAppBarTextAction *m_action = nullptr;
    QProgressBar *m_progress = nullptr;
    QStackedWidget *m_stack = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_form = nullptr;
    PublishPostTextEdit *m_text = nullptr;
    QLabel *m_counter = nullptr;
    PostImageGrid *m_grid = nullptr;
    OrvatImagePreview *m_preview = nullptr;
    MineSettingRow *m_watermarkRow = nullptr;
    QPushButton *m_retryPrepare = nullptr;
    QLabel *m_previewNote = nullptr;
    MineSettingRow *m_locationRow = nullptr;
    PublishLocationLine *m_locationLine = nullptr;
    MineSettingRow *m_topicsRow = nullptr;
    PublishTopicChips *m_chips = nullptr;
    MineSettingRow *m_communityRow = nullptr;
    QWidget *m_noticePage = nullptr;
    MineInlineNotice *m_notice = nullptr;
    QPushButton *m_retryRead = nullptr;
    QPushButton *m_deleteDraft = nullptr;
};

} // namespace orvat
