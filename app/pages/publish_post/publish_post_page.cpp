/*
 * Builds the publish form and keeps it in step with the page's state. The text lives in its
 * editor, the pictures in ComposerImageQueue, and the other choices in members. Handlers change
 * that state and then call sync(), which works out the lock and sets the widgets from it.
 * PostPublicationFlow does the publishing and is given the page itself; composerInput(),
 * composerImages() and pageGate() describe the page to it as plain values. The session identity is
 * captured on opening, and a change of account ends editing.
 */
#include "publish_post_page.h"

#include "app/api/media/image_upload_repository.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/bars/orvat_busy_line.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image_viewer/image_preview_overlay.h"
#include "app/components/common/image_viewer/orvat_image_preview.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/mine/mine_inline_notice.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/post_composer/post_image_grid.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/post/post_draft_store.h"
#include "app/viewmodels/post_composer/composer_image_queue.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "publish_post_rows.h"
#include "publish_post_text_edit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Takes the flow by guarded pointer, so a flow that is already gone just ends the task.
QCoro::Task<> prepareQuietly(QPointer<PostPublicationFlow> flow)
{
    if (flow)
        co_await flow->prepareImages();
}

// An absent id and a blank one both count as no user; " 42 " becomes "42".
std::optional<QString> trimmedUserId(const SessionIdentity &identity)
{
    if (!identity.userId || identity.userId->trimmed().isEmpty())
        return std::nullopt;
    return identity.userId->trimmed();
}

} // namespace

// A creator post takes neither community nor activity from the route, even if the address names
// them. Members are initialised in the order of their declaration, so m_args has to be declared
// before the two that read it. m_identity is the account the page was opened with, and
// sameSession() compares against it.
PublishPostPage::PublishPostPage(ProviderContainer &container, PublishPostArgs args,
                                 QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_args(std::move(args))
    , m_identity(container.read(sessionIdentityProvider))
    , m_store(container.read(postDraftStoreProvider))
    , m_initialCommunityId(m_args.isCreator() ? std::nullopt : m_args.communityId)
    , m_activityId(m_args.isCreator() ? std::nullopt : m_args.activityId)
{
    setObjectName(QStringLiteral("publish-post-page"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(palette);

    // Drafts are kept per user, so without a user id there is no scope. Setting m_draftLoading
    // here locks the form from the first sync(), before the restore has started, so nothing typed
    // early can collide with the restored text.
    if (const std::optional<QString> user = trimmedUserId(m_identity)) {
        m_scope = PostDraftScope::forBuild(*user, m_args.postType, m_args.communityId,
                                           m_args.activityId, m_args.activityTopicId);
        m_draftLoading = true;
    }
    m_communityId = m_initialCommunityId;
    // Depends on m_activityId, which the initialiser list has already set.
    m_topics = initialTopics();

    m_images = new ComposerImageQueue(container.read(imageUploadRepositoryProvider),
                                      container.read(postImagePickerProvider), this);
    QPointer<PublishPostPage> self(this);
    // The queue keeps this callback, so it is guarded: once the page is gone the answer is false,
    // the same as for a changed account.
    m_images->setSessionCheck([self] { return self && self->sameSession(); });
    m_flow = new PostPublicationFlow(container, *this, this);

    // Needs m_images for the grid, and must come before the connections below, whose handlers call
    // sync() and with it use nearly every widget.
    buildLayout();

    connect(m_images, &ComposerImageQueue::imagesChanged, this, [this] {
        // The flow goes first, because sync() reads the notice and the prepared addresses back
        // from it.
        m_flow->imagesChanged();
        sync();
    });
    connect(m_images, &ComposerImageQueue::imagesInvalidated, this,
            [this] { m_flow->invalidateImages(); });
    connect(m_images, &ComposerImageQueue::previewRequested, this, [this] { askPreview(); });
    connect(m_images, &ComposerImageQueue::pickingChanged, this, [this] { sync(); });
    connect(m_images, &ComposerImageQueue::toastRequested, this, &PublishPostPage::toast);
    connect(m_flow, &PostPublicationFlow::stateChanged, this, [this] { sync(); });
    connect(m_flow, &PostPublicationFlow::toast, this, &PublishPostPage::toast);
    connect(m_flow, &PostPublicationFlow::published, this, &PublishPostPage::openPublishedPost);

    // The callback holds a bare this, so the destructor has to close the subscription.
    m_identitySubscription = container.listen(
        sessionIdentityProvider, [this](const SessionIdentity &next) { identityChanged(next); });
    if (AppLifecycle *lifecycle = container.read(appLifecycleProvider)) {
        m_lifecycle = lifecycle;
        connect(lifecycle, &AppLifecycle::closeRequested, this, &PublishPostPage::windowClosing);
    }

    // Gives the widgets their first state; until now the rows have no values and both stack pages
    // are undecided.
    sync();
    // After the first frame, as the page is on its route by then.
    QTimer::singleShot(0, this, [this] {
        installLeaveGuard();
        // Restores at most once, and not at all if the account changed between construction and
        // this turn of the event loop.
        if (m_started || !sameSession())
            return;
        m_started = true;
        spawn(runRestore(QPointer<PublishPostPage>(this)), QStringLiteral("publish.restore"));
    });
}

// The queue is a child object and is deleted only after this body, by the QWidget destructor. Its
// signals are cut before the uploads are cancelled, as a late one would run sync() on a page that
// is being torn down.
PublishPostPage::~PublishPostPage()
{
    m_identitySubscription.close();
    if (m_images) {
        m_images->disconnect(this);
        m_images->cancelUploads();
    }
}

// Creates the widgets and their connections but sets little state; labels, values, visibility and
// locks are left to sync(). The stack holds two pages, the form and a notice, and the form stays
// alive with its content while the notice shows.
void PublishPostPage::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new OrvatSecondaryAppBar(
        m_args.isCreator() ? QStringLiteral("发布作品") : QStringLiteral("发布动态"), this);
    m_bar->backButton()->setToolTip(QStringLiteral("返回"));
    m_bar->backButton()->setAccessibleName(QStringLiteral("返回"));
    connect(m_bar, &OrvatSecondaryAppBar::backRequested, this, [this] { requestExit(); });
    m_action = new OrvatAppBarTextAction(QStringLiteral("发布"), m_bar);
    m_action->setObjectName(QStringLiteral("publish-post-action"));
    connect(m_action, &QAbstractButton::clicked, this,
            [this] { spawn(m_flow->publish(), QStringLiteral("publish.publish")); });
    m_bar->addTrailingWidget(m_action);
    column->addWidget(m_bar);

    m_progress = orvatBusyLine(QStringLiteral("publish-draft-progress"),
                               QStringLiteral("正在处理本机草稿"), this);
    column->addWidget(m_progress);

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_form = new QWidget(m_scroll);
    m_form->setObjectName(QStringLiteral("publish-post-form"));
    m_form->setAutoFillBackground(false);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(16, 12, 16, 24);
    form->setSpacing(12);

    m_text = new PublishPostTextEdit(m_form);
    auto *field =
        new OrvatInputField(m_text, orvatInputDecoration(QStringLiteral("分享你的想法…")), m_form);
    form->addWidget(field);
    m_counter = orvatTextLabel(QString(), OrvatTextStyles::bodySmall, m_form);
    m_counter->setObjectName(QStringLiteral("publish-post-counter"));
    m_counter->setAlignment(Qt::AlignRight);
    form->addWidget(m_counter);
    // The counter takes the raw length but hasText the trimmed text: three spaces show "3/5000"
    // and still count as no text. A full sync() runs only when hasText flips; other changes
    // refresh just the publish action, which keeps typing cheap.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        const bool hasText = !m_text->toPlainText().trimmed().isEmpty();
        m_counter->setText(QString::number(m_text->toPlainText().size()) + QStringLiteral("/5000"));
        m_text->setAccessibleDescription(QStringLiteral("已输入 ") + m_counter->text());
        if (hasText != m_hasText) {
            m_hasText = hasText;
            sync();
        } else {
            syncAction();
        }
    });

    m_grid = new PostImageGrid(m_images, m_form);
    connect(m_grid, &PostImageGrid::sortRequested, this, [this] { sortImages(); });
    connect(m_grid, &PostImageGrid::previewOpened, this, &PublishPostPage::openImagePreview);
    form->addWidget(m_grid);
    // Shows a prepared picture full screen; it has no place of its own on the page.
    m_preview = new OrvatImagePreview(QString(), nullptr, this);
    m_preview->setObjectName(QStringLiteral("publish-image-preview"));
    m_preview->hide();

    MineSettingRowOptions watermark;
    watermark.onTap = [this] { editWatermark(); };
    watermark.dense = true;
    // The title starts empty; sync() fills it with the flow's notice.
    m_watermarkRow = new MineSettingRow(QString(), watermark, m_form);
    m_watermarkRow->setObjectName(QStringLiteral("publish-watermark-row"));
    form->addWidget(m_watermarkRow);
    m_retryPrepare = new QPushButton(QStringLiteral("重试图片处理"), m_form);
    m_retryPrepare->setObjectName(QStringLiteral("publish-retry-prepare"));
    OrvatTheme::applyButtonVariant(m_retryPrepare, OrvatButtonVariant::Outlined);
    // The retry takes the same way as the queue's own preview request, through askPreview().
    connect(m_retryPrepare, &QPushButton::clicked, this, [this] { askPreview(); });
    form->addWidget(m_retryPrepare, 0, Qt::AlignLeft);
    m_previewNote =
        orvatTextLabel(QStringLiteral("上方为实际发布图片预览，已发布内容不受设置变化影响。"),
                       OrvatTextStyles::bodySmall, m_form);
    m_previewNote->setObjectName(QStringLiteral("publish-preview-note"));
    form->addWidget(m_previewNote);

    auto *card = new MineSectionCard({}, MineSectionCardStyle{QMargins(0, 4, 0, 4)}, m_form);
    MineSettingRowOptions location;
    location.onTap = [this] { selectLocation(); };
    m_locationRow = new MineSettingRow(QStringLiteral("添加位置"), location);
    m_locationRow->setObjectName(QStringLiteral("publish-location-row"));
    card->addChild(m_locationRow);
    m_locationLine = new PublishLocationLine;
    connect(m_locationLine, &PublishLocationLine::removeRequested, this,
            [this] { clearLocation(); });
    card->addChild(m_locationLine);
    MineSettingRowOptions topics;
    topics.onTap = [this] { selectTopics(); };
    m_topicsRow = new MineSettingRow(QStringLiteral("添加话题"), topics);
    m_topicsRow->setObjectName(QStringLiteral("publish-topics-row"));
    card->addChild(m_topicsRow);
    m_chips = new PublishTopicChips;
    connect(m_chips, &PublishTopicChips::removeRequested, this,
            [this](qint64 id) { removeTopic(id); });
    card->addChild(m_chips);
    // For information only: the value is fixed and the row has neither a tap handler nor a
    // chevron.
    MineSettingRowOptions visibility;
    visibility.value = QStringLiteral("公开");
    visibility.showChevron = false;
    auto *visibilityRow = new MineSettingRow(QStringLiteral("可见范围"), visibility);
    visibilityRow->setObjectName(QStringLiteral("publish-visibility-row"));
    card->addChild(visibilityRow);
    // Creator posts have no community row, which is why sync() tests m_communityRow before using
    // it.
    if (!m_args.isCreator()) {
        MineSettingRowOptions community;
        community.onTap = [this] { selectCommunity(); };
        m_communityRow = new MineSettingRow(QStringLiteral("选择社区"), community);
        m_communityRow->setObjectName(QStringLiteral("publish-community-row"));
        card->addChild(m_communityRow);
    }
    form->addWidget(card);
    form->addStretch(1);
    m_scroll->setWidget(m_form);
    m_stack->addWidget(m_scroll);

    // Takes the place of the form after a change of account or a failed draft read. Its message
    // and buttons depend on which of the two it was.
    m_noticePage = new QWidget(m_stack);
    auto *noticeColumn = new QVBoxLayout(m_noticePage);
    noticeColumn->setContentsMargins(16, 16, 16, 16);
    noticeColumn->setSpacing(12);
    m_notice = new MineInlineNotice(QString(), QIcon(), OrvatColors::destructive, m_noticePage);
    m_notice->setObjectName(QStringLiteral("publish-post-notice"));
    noticeColumn->addWidget(m_notice);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_retryRead = new QPushButton(QStringLiteral("重试读取"), m_noticePage);
    m_retryRead->setObjectName(QStringLiteral("publish-draft-retry"));
    OrvatTheme::applyButtonVariant(m_retryRead, OrvatButtonVariant::Filled);
    connect(m_retryRead, &QPushButton::clicked, this, [this] { restoreDraft(); });
    m_deleteDraft = new QPushButton(QStringLiteral("删除本机草稿"), m_noticePage);
    m_deleteDraft->setObjectName(QStringLiteral("publish-draft-delete"));
    OrvatTheme::applyButtonVariant(m_deleteDraft, OrvatButtonVariant::Outlined);
    connect(m_deleteDraft, &QPushButton::clicked, this, [this] { deleteUnreadableDraft(); });
    buttons->addWidget(m_retryRead, 1);
    buttons->addWidget(m_deleteDraft, 1);
    noticeColumn->addLayout(buttons);
    noticeColumn->addStretch(1);
    m_stack->addWidget(m_noticePage);
}

// The leave guard is installed here as well as from the constructor's timer, so
// installLeaveGuard() must put up with repeated calls.
void PublishPostPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    installLeaveGuard();
}

// One reason is enough to lock the form. Image picking is not among them, so popAllowed() and the
// grid's actions test it separately.
bool PublishPostPage::editingLocked() const
{
    return m_flow->publishing() || m_flow->hasPendingPublication() || m_draftLoading ||
           m_draftSaving || m_leaving || m_sessionChanged;
}

// The route's topic counts only together with an activity, a topic id and a name that isn't blank:
// id 5 with the name " " gives an empty list. A creator post has no m_activityId and so never
// starts with a topic.
QList<ContentTopic> PublishPostPage::initialTopics() const
{
    if (m_activityId && m_args.activityTopicId && m_args.activityTopicName &&
        !m_args.activityTopicName->trimmed().isEmpty())
        return {ContentTopic{*m_args.activityTopicId, m_args.activityTopicName->trimmed()}};
    return {};
}

// Worked out from the route arguments and not from m_topics, so it stays the same whatever the
// user adds or removes.
std::optional<qint64> PublishPostPage::activityTopicId() const
{
    const QList<ContentTopic> initial = initialTopics();
    return initial.isEmpty() ? std::nullopt : std::optional<qint64>(initial.first().id);
}

// Compares with what the page opened with, not with an empty form: a community given by the route
// is no edit, but clearing it is. A restored draft always counts.
bool PublishPostPage::hasEdits() const
{
    if (m_draftRestored || !m_text->toPlainText().trimmed().isEmpty() || m_images->count() > 0 ||
        m_locationText || m_communityId != m_initialCommunityId)
        return true;
    // Topics are compared by id and position. Opened with topic 5 and then emptied, the sizes are
    // 0 and 1, which is an edit; the loop runs only for equal sizes, so both indexes stay in
    // range.
    const QList<ContentTopic> initial = initialTopics();
    if (m_topics.size() != initial.size())
        return true;
    for (int i = 0; i < m_topics.size(); ++i) {
        if (m_topics[i].id != initial[i].id)
            return true;
    }
    return false;
}

// m_allowPop overrides every other condition. Without it, leaving freely needs a form with no
// edits, no lock and no picker open.
bool PublishPostPage::popAllowed() const
{
    return m_allowPop || (!hasEdits() && !editingLocked() && !m_images->isPicking());
}

// Reads the identity afresh besides testing the flag, so it notices a new account even before the
// subscription has reported it.
bool PublishPostPage::sameSession() const
{
    return !m_leaving && !m_sessionChanged &&
           m_container.read(sessionIdentityProvider) == m_identity;
}

// Copies the form as it stands, with the text untrimmed. The activity needs no creator test here,
// because the constructor has already left it empty for creators.
PostComposerInput PublishPostPage::composerInput() const
{
    PostComposerInput input;
    input.postType = m_args.postType;
    input.content = m_text->toPlainText();
    for (const ContentTopic &topic : m_topics)
        input.topicIds << topic.id;
    input.communityId = m_args.isCreator() ? std::nullopt : m_communityId;
    input.activityId = m_activityId;
    input.locationText = m_locationText;
    input.showLocation = m_showLocation;
    return input;
}

// localIds and assetIds run in parallel, one entry per picture in queue order. A picture that
// isn't uploaded adds a blank asset id to keep the positions aligned: with the second of three
// failed, the list is first id, blank, third id.
ComposerImagesState PublishPostPage::composerImages() const
{
    ComposerImagesState state;
    for (const ComposerImage &image : m_images->images()) {
        state.localIds << image.id;
        state.assetIds << (image.state == ComposerImageState::uploaded
                               ? image.assetId.value_or(QString())
                               : QString());
    }
    state.picking = m_images->isPicking();
    state.uploading = m_images->hasPending();
    state.failed = m_images->hasFailed();
    return state;
}

ComposerPageGate PublishPostPage::pageGate() const
{
    // Filled by position, so the order must match the fields of ComposerPageGate; swapping two of
    // these flags would still compile.
    return {m_draftLoading || m_draftSaving, m_draftReadFailed, m_leaving, m_sessionChanged};
}

// The index is checked against the list that came with the signal; one outside it is ignored and
// no preview opens.
void PublishPostPage::openImagePreview(int index, const QStringList &urls)
{
    if (index < 0 || index >= urls.size())
        return;
    m_preview->setAddress(urls.at(index));
    m_preview->open();
}

void PublishPostPage::askPreview()
{
    spawn(prepareQuietly(QPointer<PostPublicationFlow>(m_flow)), QStringLiteral("publish.prepare"));
}

void PublishPostPage::toast(const QString &text)
{
    OrvatToast::show(this, text);
}

void PublishPostPage::syncAction()
{
    m_action->setText(m_flow->actionLabel());
    // Copied from the visible label so that screen readers announce the same wording.
    m_action->setAccessibleName(m_action->text());
    m_action->setEnabled(m_flow->actionEnabled());
}

// Works everything out anew from the present state, so it can be called at any time and in any
// number. Code that changes a member shown here has to call it afterwards, or the widgets keep the
// old values.
void PublishPostPage::sync()
{
    const bool locked = editingLocked();
    // Uploads wait while the form is locked, in step with the editing controls below.
    m_images->setUploadsHeld(locked);

    syncAction();
    const bool pending = m_flow->hasPendingPublication();
    // After a change of account the way back is open whatever else is running, since the page
    // can't be used any more. Otherwise the button waits for draft work and publishing to finish.
    m_bar->backButton()->setEnabled(m_sessionChanged || (!m_draftLoading && !m_draftSaving &&
                                                         !m_flow->publishing() && !pending));
    m_progress->setVisible((m_draftLoading || m_draftSaving) && !m_sessionChanged);

    // A changed account outranks a failed read: it picks the message and also hides both draft
    // buttons, as the draft belongs to the account the page was opened with.
    if (m_sessionChanged || m_draftReadFailed) {
        m_notice->setMessage(
            m_sessionChanged ? QStringLiteral("账号已变化，请返回后重新进入发布页")
                             : QStringLiteral("本机草稿读取失败，原内容未被覆盖。请重试读取。"));
        const bool showButtons = !m_sessionChanged;
        m_retryRead->setVisible(showButtons);
        m_deleteDraft->setVisible(showButtons);
        m_retryRead->setEnabled(!m_draftLoading && !m_draftSaving);
        m_deleteDraft->setEnabled(!m_draftLoading && !m_draftSaving);
        m_stack->setCurrentWidget(m_noticePage);
    } else {
        m_stack->setCurrentWidget(m_scroll);
    }

    m_text->setReadOnly(locked);
    // An open image picker blocks the grid too, although it leaves the rest of the form editable.
    m_grid->setActionsEnabled(!locked && !m_images->isPicking());
    m_grid->setPreviewUrls(m_flow->preparedImageUrls());
    const bool hasImages = m_images->count() > 0;
    m_watermarkRow->setVisible(hasImages);
    m_watermarkRow->setTitle(m_flow->notice());
    m_watermarkRow->setRowEnabled(!locked);
    m_retryPrepare->setVisible(hasImages && m_flow->canRetryPreparation() && !locked);
    m_previewNote->setVisible(hasImages && m_flow->hasPreparedImages());

    m_locationRow->setValue(m_locationText ? QStringLiteral("修改") : QString());
    m_locationRow->setRowEnabled(!locked);
    m_locationLine->setVisible(m_locationText.has_value());
    if (m_locationText)
        m_locationLine->setLocation(*m_locationText, m_showLocation);
    m_locationLine->setRemovable(!locked);
    m_topicsRow->setRowEnabled(!locked);
    // The activity's topic is passed next to the full list, so the chips can tell it from the ones
    // the user chose.
    m_chips->setTopics(m_topics, activityTopicId());
    m_chips->setRemovable(!locked);
    if (m_communityRow) {
        // The name wins if it is known. A community that came with the route may have an id alone,
        // which shows the general text; with neither, the value is empty.
        m_communityRow->setValue(m_communityName ? *m_communityName
                                 : m_communityId ? QStringLiteral("已选择社区")
                                                 : QString());
        m_communityRow->setRowEnabled(!locked);
    }
}

} // namespace orvat
