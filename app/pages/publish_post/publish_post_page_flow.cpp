/*
 * Runs the composer's waiting steps: restoring, saving and deleting the draft, the pickers, and
 * leaving the page. A public method checks that the action is allowed and spawns a static
 * coroutine, which opens a dialog or sheet, awaits the answer, checks again that the page and its
 * session still hold, then writes the members and calls sync(). Leaving goes from guardPop() to
 * requestExit(), the prompt, a save or clear, then leaveEditor() and a deferred pop. Sign-out and
 * window close skip the prompt and save through keepDraft(), which works on its own copies and
 * does not need the page.
 */
#include "app/api/community/community_repository.h"
#include "app/api/post/feed_repository.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/post_composer/post_image_sort_sheet.h"
#include "app/components/post_composer/post_watermark_sheet.h"
#include "app/constants/routes/app_routes.h"
#include "app/stores/post/post_draft_store.h"
#include "app/viewmodels/post_composer/composer_image_queue.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "publish_community_picker.h"
#include "publish_location_picker.h"
#include "publish_post_page.h"
#include "publish_post_text_edit.h"
#include "publish_topic_picker.h"

#include <QPlainTextEdit>
#include <qcoro/qcorotimer.h>

namespace orvat {

namespace {

enum class ExitChoice { discard, save, stay };

// The answer travels as std::any, so the type given to addAction() must stay ExitChoice: runExit()
// casts to exactly that and takes anything else as staying.
QCoro::Task<std::any> askExit(QPointer<QWidget> context, bool uploading)
{
    auto *dialog = new OrvatAlertDialog(
        QStringLiteral("保留未发布内容？"),
        uploading ? QStringLiteral("图片仍在上传。草稿保存在本机，退出将停止后续上传，恢复时继续处理未完成图片。")
                  : QStringLiteral("草稿仅保存在本机，发布成功后清除。"));
    dialog->setObjectName(QStringLiteral("publish-exit-dialog"));
    dialog->addAction(QStringLiteral("放弃"), ExitChoice::discard);
    dialog->addAction(QStringLiteral("保存草稿并退出"), ExitChoice::save);
    dialog->addAction(QStringLiteral("继续编辑"), ExitChoice::stay);
    const QWidget *at = context.data();
    co_return co_await showOrvatDialog(at, dialog);
}

// Answers with a plain bool, which runDeleteUnreadable() casts back; only true deletes.
QCoro::Task<std::any> askDeleteDraft(QPointer<QWidget> context)
{
    auto *dialog = new OrvatAlertDialog(QStringLiteral("删除本机草稿？"),
                                        QStringLiteral("这份草稿的正文和图片将从本机删除，无法恢复。"));
    dialog->setObjectName(QStringLiteral("publish-delete-draft-dialog"));
    dialog->setTone(OrvatDialogTone::Destructive);
    dialog->addAction(QStringLiteral("取消"), false);
    dialog->addAction(QStringLiteral("删除"), true);
    const QWidget *at = context.data();
    co_return co_await showOrvatDialog(at, dialog);
}

// Cancelling and choosing nothing differ: a dismissed picker gives an empty std::any and the old
// topics stay, while a confirmed empty list is wrapped and clears them.
QCoro::Task<std::any> pickTopics(QPointer<QWidget> context, std::shared_ptr<FeedRepository> feed,
                                 QList<ContentTopic> chosen, std::optional<qint64> fixed)
{
    const std::optional<QList<ContentTopic>> topics =
        co_await showPublishTopicPicker(context, std::move(feed), std::move(chosen), fixed);
    co_return topics ? std::any(*topics) : std::any();
}

QCoro::Task<std::any> pickLocation(QPointer<QWidget> context, QString text, bool show)
{
    const std::optional<PublishLocationSelection> selection =
        co_await showPublishLocationPicker(context, std::move(text), show);
    co_return selection ? std::any(*selection) : std::any();
}

QCoro::Task<std::any> pickCommunity(QPointer<QWidget> context,
                                    std::shared_ptr<CommunityRepository> communities)
{
    const std::optional<CommunitySummary> community =
        co_await showPublishCommunityPicker(context, std::move(communities));
    co_return community ? std::any(*community) : std::any();
}

QCoro::Task<std::any> pickOrder(QPointer<QWidget> context, QList<PostSortableImage> images)
{
    // Checked before the sheet is built, so none is allocated for a page that has already gone.
    if (!context)
        co_return std::any();
    const QWidget *at = context.data();
    const std::optional<QList<int>> order =
        co_await showPostImageSortSheet(at, new PostImageSortSheet(std::move(images)));
    co_return order ? std::any(*order) : std::any();
}

// A save nobody waits for on screen: the page may be gone by the time it
// ends. `hold` keeps the window open until then.
QCoro::Task<> keepDraft(std::shared_ptr<PostDraftStore> store, PostDraftScope scope,
                        PostDraft draft, std::shared_ptr<void> hold)
{
    // If the save throws, the reset below is skipped, but hold is still released when the
    // coroutine's frame is destroyed.
    co_await store->save(std::move(scope), std::move(draft));
    hold.reset();
}

// Takes the store and scope by value, so it can finish after the page has been replaced by the
// published post.
QCoro::Task<> retire(std::shared_ptr<PostDraftStore> store, std::optional<PostDraftScope> scope,
                     qint64 postId)
{
    if (scope)
        co_await store->complete(*scope, postId);
}

// Holds the router weakly and checks it on entry.
QCoro::Task<> popForced(QPointer<Router> router)
{
    if (!router)
        co_return;
    auto popping = router->pop(std::any(), PopMode::Force);
    co_await std::move(popping);
}

} // namespace

void PublishPostPage::installLeaveGuard()
{
    // Makes repeated calls harmless. Having no router leaves the flag false, so a later call can
    // still install the guard.
    if (m_guardInstalled)
        return;
    Router *router = Router::of(this);
    if (!router)
        return;
    // The guard captures a weak pointer, so one that outlives the page sees null and lets the pop
    // through.
    QPointer<PublishPostPage> self(this);
    m_guardInstalled = router->setLeaveGuard(this, [self] { return guardPop(self); });
}

QCoro::Task<bool> PublishPostPage::guardPop(QPointer<PublishPostPage> self)
{
    if (!self || self->popAllowed())
        co_return true;
    // Only starts the exit and refuses this pop. Waiting for the prompt here would keep the
    // router's pop pending; instead leaveLater() navigates once the user has decided.
    self->requestExit();
    co_return false;
}

void PublishPostPage::identityChanged(const SessionIdentity &identity)
{
    // A report of the same identity changes nothing, and a page that is already leaving has
    // settled its draft.
    if (m_sessionChanged || m_leaving || identity == m_identity)
        return;
    // Signing out keeps what was written for this account, unasked.
    if (mayKeepUnasked())
        spawn(keepDraft(m_store, *m_scope, snapshotDraft(), nullptr),
              QStringLiteral("publish.keep_draft"));
    // Must come after the save above: mayKeepUnasked() is false once this is set, and the snapshot
    // has to be taken before endSession() touches the images.
    m_sessionChanged = true;
    m_flow->invalidateImages();
    m_images->endSession();
    sync();
}

void PublishPostPage::windowClosing()
{
    if (!mayKeepUnasked() || !m_lifecycle)
        return;
    // The snapshot and the close hold are both taken here, while the page still exists; the
    // coroutine then owns them.
    spawn(keepDraft(m_store, *m_scope, snapshotDraft(), m_lifecycle->deferClose()),
          QStringLiteral("publish.keep_draft"));
}

// Testing m_scope here is also what lets the callers dereference it without a check of their own.
bool PublishPostPage::mayKeepUnasked() const
{
    // Not over a draft that could not be read or is still loading, and not
    // while a publication's outcome is open: a restored copy could go out twice.
    return m_scope && hasEdits() && !m_sessionChanged && !m_leaving && !m_draftLoading &&
           !m_draftReadFailed && !m_draftSaving && !m_flow->publishing() &&
           !m_flow->hasPendingPublication();
}

// Builds a separate value from the widgets and members, so edits made while a save runs do not
// reach that save.
PostDraft PublishPostPage::snapshotDraft() const
{
    PostDraft draft;
    draft.content = m_text->toPlainText();
    draft.images = m_images->draftImages();
    for (const ContentTopic &topic : m_topics)
        draft.topics << PostDraftTopic{topic.id, topic.name};
    draft.communityId = m_communityId;
    draft.communityName = m_communityName;
    draft.locationText = m_locationText;
    draft.showLocation = m_showLocation;
    return draft;
}

void PublishPostPage::restoreDraft()
{
    // Refused during a save or clear, so a load does not run against a draft that is being written
    // or removed.
    if (!m_scope || m_draftSaving || !sameSession())
        return;
    spawn(runRestore(QPointer<PublishPostPage>(this)), QStringLiteral("publish.restore"));
}

QCoro::Task<> PublishPostPage::runRestore(QPointer<PublishPostPage> self)
{
    if (!self)
        co_return;
    // Without a scope the load is skipped, but the steps after this block still run, so the page
    // gets its first sync, uploads and preview.
    if (self->m_scope) {
        self->m_draftLoading = true;
        self->m_draftReadFailed = false;
        self->sync();
        // Copies live in the coroutine's frame, so the load does not depend on members of a page
        // that may be deleted meanwhile.
        const std::shared_ptr<PostDraftStore> store = self->m_store;
        const PostDraftScope scope = *self->m_scope;
        std::optional<PostDraft> draft;
        bool failed = false;
        try {
            draft = co_await store->load(scope);
        } catch (...) {
            failed = true;
        }
        if (!self || !self->sameSession()) {
            // The session moved on: nothing of the draft is shown.
        } else if (failed) {
            // The editor is left as it is, and the flag tells a failed read apart from having no
            // draft, where load() gives an empty optional.
            self->m_draftReadFailed = true;
        } else if (draft) {
            self->m_text->setPlainText(draft->content);
            self->m_draftRestored = true;
            // A creator post keeps no community, even when the stored draft names one.
            if (!self->m_args.isCreator()) {
                self->m_communityId = draft->communityId;
                self->m_communityName = draft->communityName;
            }
            self->m_locationText = draft->locationText;
            self->m_showLocation = draft->showLocation;
            // The fixed topic goes first and the draft's topics fill the rest up to maxTopics.
            // With 7 fixed, a page holding [7] and a draft of [3, 7, 5] give [7, 3, 5]: the second
            // loop skips 7, so it is not doubled. With nothing fixed, the first loop keeps none
            // and the list comes from the draft alone.
            const std::optional<qint64> fixed = self->activityTopicId();
            QList<ContentTopic> topics;
            for (const ContentTopic &topic : std::as_const(self->m_topics)) {
                if (topic.id == fixed)
                    topics << topic;
            }
            for (const PostDraftTopic &topic : std::as_const(draft->topics)) {
                if (topic.id != fixed && topics.size() < PublishTopicPicker::maxTopics)
                    topics << ContentTopic{topic.id, topic.name};
            }
            self->m_topics = topics;
            self->m_images->restore(draft->images);
            self->toast(QStringLiteral("已恢复本机草稿"));
        }
    }
    // Repeated outside the block because the load may have outlived the page or its session.
    if (!self || !self->sameSession())
        co_return;
    // Cleared before the queue and the preview are asked to go on, so that neither finds the page
    // still loading.
    self->m_draftLoading = false;
    self->sync();
    self->m_images->drainUploadQueue();
    self->askPreview();
    // Covers an id from the draft as well as one the page already had. Skipped after a failed
    // read.
    if (self->m_communityId && !self->m_communityName && !self->m_draftReadFailed)
        co_await loadCommunityName(self, *self->m_communityId);
}

QCoro::Task<> PublishPostPage::loadCommunityName(QPointer<PublishPostPage> self, qint64 id)
{
    const std::shared_ptr<CommunityRepository> communities =
        self->m_container.read(communityRepositoryProvider);
    try {
        const CommunitySummary community = co_await communities->fetchCommunity(id);
        // The community may have been changed during the fetch: a late answer for 4 must not name
        // a page now set to 9, nor replace a name that was filled in meanwhile.
        if (self && self->sameSession() && self->m_communityId == id && !self->m_communityName) {
            self->m_communityName = community.name;
            self->sync();
        }
    } catch (...) {
        // The row says "已选择社区" instead.
    }
}

void PublishPostPage::requestExit()
{
    spawn(runExit(QPointer<PublishPostPage>(this)), QStringLiteral("publish.exit"));
}

QCoro::Task<> PublishPostPage::runExit(QPointer<PublishPostPage> self)
{
    if (!self)
        co_return;
    // Tested first, since the other account's page must not prompt or write. identityChanged() has
    // already saved what could be kept.
    if (self->m_sessionChanged) {
        self->leaveEditor();
        co_return;
    }
    // The back action is ignored in these states: each either settles by itself or, with a
    // publication's outcome open, must not be abandoned.
    if (self->m_flow->publishing() || self->m_draftLoading || self->m_draftSaving ||
        self->m_leaving || self->m_flow->hasPendingPublication() || self->m_exitPromptOpen)
        co_return;
    // Images still being read are not in the queue's draft yet, so leaving now could lose them;
    // the user is told to wait.
    if (self->m_images->isPicking()) {
        self->toast(QStringLiteral("正在读取图片，请稍候"));
        co_return;
    }
    if (!self->hasEdits()) {
        self->leaveEditor();
        co_return;
    }
    self->m_exitPromptOpen = true;
    if (QWidget *focused = self->focusWidget())
        focused->clearFocus();
    // Read before the prompt opens, as it picks the wording about uploads that will stop.
    const bool uploading = self->m_images->hasPending();
    QPointer<QWidget> context(self.data());
    GuardedNavigation::Action action = [context, uploading] { return askExit(context, uploading); };
    const std::optional<std::any> answer =
        co_await GuardedNavigation::runGuardedModal(context, action);
    if (!self)
        co_return;
    // Reset before the answer is examined, so the paths that stay on the page can prompt again.
    self->m_exitPromptOpen = false;
    // The pointer form of any_cast gives null instead of throwing on a different type, so a
    // dismissed prompt counts as staying.
    const ExitChoice *choice = answer ? std::any_cast<ExitChoice>(&*answer) : nullptr;
    if (!self->sameSession() || !choice || *choice == ExitChoice::stay)
        co_return;
    // Nothing can be saved without a scope, so the page stays open and keeps the text instead of
    // losing it.
    if (*choice == ExitChoice::save && !self->m_scope) {
        self->toast(QStringLiteral("账号信息尚未恢复，暂时无法保存草稿"));
        co_return;
    }
    if (!self->m_scope) {
        self->leaveEditor(); // nothing on disk to discard
        co_return;
    }
    // Set before the first wait below: it blocks another exit, a restore and an unasked save while
    // the store is working.
    self->m_draftSaving = true;
    self->sync();
    const std::shared_ptr<PostDraftStore> store = self->m_store;
    const PostDraftScope scope = *self->m_scope;
    const bool saving = *choice == ExitChoice::save;
    bool failed = false;
    try {
        if (saving) {
            // Taken before the wait, so the saved draft is the page as it was when the user chose.
            const PostDraft draft = self->snapshotDraft();
            co_await store->save(scope, draft);
        } else {
            co_await store->clear(scope);
        }
    } catch (...) {
        failed = true;
    }
    if (!self || !self->sameSession())
        co_return;
    // Cleared whatever the outcome. After a failure the page stays open with its content and the
    // user can try again.
    self->m_draftSaving = false;
    if (!failed) {
        self->leaveEditor();
        co_return;
    }
    self->toast(saving ? QStringLiteral("草稿保存失败，请检查本机存储后重试，内容仍保留")
                       : QStringLiteral("草稿删除失败，尚未退出，请重试"));
    self->sync();
    // Uploads may have been held while the store was busy, so the queue is prompted once more.
    self->m_images->drainUploadQueue();
}

void PublishPostPage::leaveEditor()
{
    // A second call must not spawn a second pop, which could take away the page underneath.
    if (m_leaving)
        return;
    m_leaving = true;
    // Must be set before the pop, or the leave guard would refuse it and ask again.
    m_allowPop = true;
    m_images->cancelUploads();
    sync();
    spawn(leaveLater(QPointer<PublishPostPage>(this)), QStringLiteral("publish.leave"));
}

QCoro::Task<> PublishPostPage::leaveLater(QPointer<PublishPostPage> self)
{
    // After the current frame: the prompt's closing or the click ends first.
    auto frame = QCoro::sleepFor(std::chrono::milliseconds(0));
    // A zero delay returns to the event loop once. The page can be deleted in that gap, hence the
    // test of self just after.
    co_await std::move(frame);
    Router *router = self ? Router::of(self) : nullptr;
    if (!router)
        co_return;
    // A composer opened as the first page has nothing beneath it, so it goes to the discover page
    // instead.
    if (router->canPop())
        co_await popForced(QPointer<Router>(router));
    else
        router->go(AppRoutes::discover);
}

void PublishPostPage::openPublishedPost(qint64 postId)
{
    // The post belongs to the former account, so the new one is not taken to it.
    if (m_sessionChanged)
        return;
    m_leaving = true;
    m_allowPop = true;
    m_images->cancelUploads();
    sync();
    // Replaces the composer instead of pushing on top of it, so going back from the post does not
    // return to a finished form.
    if (Router *router = Router::of(this))
        router->replace(AppRoutes::postDetailPath(postId));
}

QCoro::Task<> PublishPostPage::completeDraft(qint64 postId)
{
    // The returned task owns its copies, so it can go on after openPublishedPost() has removed the
    // page.
    return retire(m_store, m_scope, postId);
}

void PublishPostPage::deleteUnreadableDraft()
{
    // Checked before asking and again after the answer, as a load or save can begin while the
    // dialog is open.
    if (m_draftLoading || m_draftSaving || !sameSession())
        return;
    spawn(runDeleteUnreadable(QPointer<PublishPostPage>(this)),
          QStringLiteral("publish.delete_draft"));
}

QCoro::Task<> PublishPostPage::runDeleteUnreadable(QPointer<PublishPostPage> self)
{
    QPointer<QWidget> context(self.data());
    GuardedNavigation::Action action = [context] { return askDeleteDraft(context); };
    const std::optional<std::any> answer =
        co_await GuardedNavigation::runGuardedModal(context, action);
    // No answer gives null, which is treated like a refusal below.
    const bool *confirmed = answer ? std::any_cast<bool>(&*answer) : nullptr;
    if (!self || !confirmed || !*confirmed || !self->sameSession() || !self->m_scope ||
        self->m_draftSaving || self->m_draftLoading)
        co_return;
    // Locks the page for the clear in the same way as a save does at exit.
    self->m_draftSaving = true;
    self->sync();
    const std::shared_ptr<PostDraftStore> store = self->m_store;
    const PostDraftScope scope = *self->m_scope;
    bool failed = false;
    try {
        co_await store->clear(scope);
    } catch (...) {
        failed = true;
    }
    if (!self || !self->sameSession())
        co_return;
    // Only a successful delete clears m_draftReadFailed, which makes unasked saves possible again.
    // After a failure the flag stays, so the unread draft is still not overwritten.
    self->m_draftSaving = false;
    if (failed)
        self->toast(QStringLiteral("草稿删除失败，请重试"));
    else
        self->m_draftReadFailed = false;
    self->sync();
    self->m_images->drainUploadQueue();
}

void PublishPostPage::selectTopics()
{
    if (editingLocked())
        return;
    spawn(runTopics(QPointer<PublishPostPage>(this)), QStringLiteral("publish.topics"));
}

// QCoro tasks start running at the call, so self is still the live page up to the first co_await
// and is used here without a test.
QCoro::Task<> PublishPostPage::runTopics(QPointer<PublishPostPage> self)
{
    QPointer<QWidget> context(self.data());
    const std::shared_ptr<FeedRepository> feed = self->m_container.read(feedRepositoryProvider);
    // The picker works on this copy, so closing it without confirming leaves the page's topics
    // untouched.
    const QList<ContentTopic> chosen = self->m_topics;
    const std::optional<qint64> fixed = self->activityTopicId();
    GuardedNavigation::Action action = [context, feed, chosen, fixed] {
        return pickTopics(context, feed, chosen, fixed);
    };
    const std::optional<std::any> answer =
        co_await GuardedNavigation::runGuardedModal(context, action);
    const auto *topics = answer ? std::any_cast<QList<ContentTopic>>(&*answer) : nullptr;
    if (!self || !topics || !self->sameSession() || self->editingLocked())
        co_return;
    // The answer is the whole new selection and replaces the old list; it is not merged with it.
    self->m_topics = *topics;
    self->sync();
}

void PublishPostPage::removeTopic(qint64 id)
{
    // With no fixed topic the optional is empty and equals no id, so any topic can be removed.
    if (editingLocked() || id == activityTopicId())
        return;
    m_topics.removeIf([id](const ContentTopic &topic) { return topic.id == id; });
    sync();
}

void PublishPostPage::selectLocation()
{
    if (editingLocked())
        return;
    spawn(runLocation(QPointer<PublishPostPage>(this)), QStringLiteral("publish.location"));
}

QCoro::Task<> PublishPostPage::runLocation(QPointer<PublishPostPage> self)
{
    QPointer<QWidget> context(self.data());
    // A missing location is passed to the picker as an empty string.
    const QString text = self->m_locationText.value_or(QString());
    const bool show = self->m_showLocation;
    GuardedNavigation::Action action = [context, text, show] {
        return pickLocation(context, text, show);
    };
    const std::optional<std::any> answer =
        co_await GuardedNavigation::runGuardedModal(context, action);
    const auto *selection = answer ? std::any_cast<PublishLocationSelection>(&*answer) : nullptr;
    if (!self || !selection || !self->sameSession() || self->editingLocked())
        co_return;
    // Text and visibility are taken from one answer, so they do not come from two different
    // choices.
    self->m_locationText = selection->text;
    self->m_showLocation = selection->showLocation;
    self->sync();
}

void PublishPostPage::clearLocation()
{
    if (editingLocked())
        return;
    m_locationText.reset();
    // Goes back to the default, so a hidden setting does not carry over to the next location
    // picked.
    m_showLocation = true;
    sync();
}

void PublishPostPage::selectCommunity()
{
    // A creator post has no community to choose, so the picker does not open for it.
    if (editingLocked() || m_args.isCreator())
        return;
    spawn(runCommunity(QPointer<PublishPostPage>(this)), QStringLiteral("publish.community"));
}

QCoro::Task<> PublishPostPage::runCommunity(QPointer<PublishPostPage> self)
{
    QPointer<QWidget> context(self.data());
    const std::shared_ptr<CommunityRepository> communities =
        self->m_container.read(communityRepositoryProvider);
    GuardedNavigation::Action action = [context, communities] {
        return pickCommunity(context, communities);
    };
    const std::optional<std::any> answer =
        co_await GuardedNavigation::runGuardedModal(context, action);
    const auto *community = answer ? std::any_cast<CommunitySummary>(&*answer) : nullptr;
    if (!self || !community || !self->sameSession() || self->editingLocked())
        co_return;
    self->m_communityId = community->id;
    self->m_communityName = community->name;
    // Called after both fields are set, so the new community is in place if the flow asks the page
    // for it.
    self->m_flow->communityChanged();
    self->sync();
}

void PublishPostPage::editWatermark()
{
    if (editingLocked())
        return;
    spawn(runWatermark(QPointer<PublishPostPage>(this)), QStringLiteral("publish.watermark"));
}

QCoro::Task<> PublishPostPage::runWatermark(QPointer<PublishPostPage> self)
{
    QPointer<QWidget> context(self.data());
    const std::optional<PostWatermarkPolicy> initial = self->m_flow->watermarkPolicy();
    // An empty result means the sheet closed without saving, and the current policy stays.
    const std::optional<PostWatermarkPolicy> saved =
        co_await showPostWatermarkSheet(context, initial, PostWatermarkSheetOrigin::Publisher);
    if (!self || !saved || !self->sameSession())
        co_return;
    // The policy is kept by the flow; the page has no copy to update.
    self->m_flow->watermarkPolicySaved(*saved);
}

void PublishPostPage::sortImages()
{
    if (editingLocked() || m_images->count() < 2)
        return;
    spawn(runSort(QPointer<PublishPostPage>(this)), QStringLiteral("publish.sort"));
}

QCoro::Task<> PublishPostPage::runSort(QPointer<PublishPostPage> self)
{
    if (QWidget *focused = self->focusWidget())
        focused->clearFocus();
    QPointer<QWidget> context(self.data());
    QList<PostSortableImage> images;
    // The sheet gets ids and bytes copied from the queue and answers with ids in their new order:
    // images 4, 5, 6 with the last moved to the front come back as [6, 4, 5].
    for (const ComposerImage &image : self->m_images->images())
        images << PostSortableImage{image.id, image.bytes};
    GuardedNavigation::Action action = [context, images] { return pickOrder(context, images); };
    const std::optional<std::any> answer =
        co_await GuardedNavigation::runGuardedModal(context, action);
    const auto *order = answer ? std::any_cast<QList<int>>(&*answer) : nullptr;
    if (!self || !order || !self->sameSession() || self->editingLocked())
        co_return;
    // The queue refuses anything but a permutation of its current ids.
    self->m_images->sortImages(*order);
}

} // namespace orvat
