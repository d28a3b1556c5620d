/*
 * Edits the look of a creator's homepage (cover, pinned works, entry community, social links) with
 * a preview that follows the unsaved draft. rebuild() takes the settings from the view model and,
 * when the version is new, schedules resetFrom() to restart draft and baseline. The row coroutines
 * open a guarded modal or the crop page and pass the result to a setter, which changes the draft
 * and refreshes the views. save() uploads a new cover first, then sends the update under the
 * document's version and invalidates the other providers concerned. After waiting, coroutines test
 * their QPointer before touching the page.
 */
#include "creator_homepage_settings_page.h"

#include "app/api/media/image_upload_repository.h"
#include "app/api/post/feed_repository.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/bars/orvat_busy_line.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_choice_sheet.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/creator/creator_detail_page.h"
#include "app/services/media/image_picker.h"
#include "app/stores/creator/creator_display_profile.h"
#include "app/viewmodels/creator/creator_detail_view_model.h"
#include "app/viewmodels/creator_homepage_edit/cover_crop.h"
#include "app/viewmodels/creator_homepage_edit/creator_homepage_settings_view_model.h"
#include "app/viewmodels/creator_homepage_edit/creator_homepage_view_model.h"
#include "app/viewmodels/home/home_view_model.h"
#include "cover_crop_page.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"
#include "pinned_works_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("mine.creator_homepage_settings");
// Covers are picked within this box at quality 95; the crop makes them smaller.
constexpr int kCoverPickBound = 8192;
constexpr int kCoverPickQuality = 95;
// The box the cover is scaled into for drawing on the crop page; the cut itself is given the
// original bytes.
const QSize kPreviewBound(1600, 1600);
constexpr int kThumb = 40;

// Dividers go between rows only: two rows get one, a single row gets none.
MineSectionCard *section(const QString &title, const QList<QWidget *> &rows)
{
    auto *card = new MineSectionCard({}, MineSectionCardStyle{QMargins(0, 12, 0, 4)});
    QLabel *heading = orvatTextLabel(title, OrvatTextStyle{15, 600, OrvatColors::text});
    heading->setContentsMargins(16, 0, 16, 4);
    card->addChild(heading);
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            card->addChild(new MineCardDivider);
        card->addChild(rows[i]);
    }
    return card;
}

// Makes a pixmap that covers `size` logical pixels on a screen with the given ratio. Bytes that do
// not decode give a null pixmap, which leaves the label's background showing.
QPixmap pixmapOf(const QByteArray &png, QSize size, qreal ratio)
{
    QPixmap pixmap;
    pixmap.loadFromData(png);
    // Scaled in device pixels so it stays sharp, and expanded so that no side falls short. A
    // 1600x900 cover for 480x120 becomes 480x270 at ratio 1 and 960x540 at ratio 2, which
    // setDevicePixelRatio() then shows at 480x270.
    pixmap = pixmap.scaled(size * ratio, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// `error` must not be null, since it is rethrown to learn its type; only an ApiException brings a
// message of its own.
QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        return api.message();
    } catch (...) {
        return QStringLiteral("保存失败，请稍后重试");
    }
}

// The pointer form of any_cast gives null for an empty any or another type, so closing the dialog
// without a choice counts as no.
bool answeredTrue(const std::optional<std::any> &answer)
{
    return answer && std::any_cast<bool>(&*answer) && std::any_cast<bool>(*answer);
}

// Shared by the leave and the conflict question. `key` becomes the object name, and the answer is
// true for `yes` and false for `no`. An empty any comes back when the context is already gone.
QCoro::Task<std::any> yesNoDialog(QPointer<QWidget> context, QString key, QString title,
                                  QString text, QString no, QString yes)
{
    if (!context)
        co_return std::any();
    auto *dialog = new OrvatAlertDialog(title, text);
    dialog->setObjectName(key);
    dialog->addAction(no, false);
    dialog->addAction(yes, true);
    auto asking = showOrvatDialog(context, dialog);
    std::any answer = co_await std::move(asking);
    co_return answer;
}

// Runs yesNoDialog() as a guarded modal. std::bind copies the texts and the QPointer into the
// action, so they stay valid until it is started.
QCoro::Task<std::optional<std::any>> guardedYesNo(QPointer<QWidget> context, QString key,
                                                  QString title, QString text, QString no,
                                                  QString yes)
{
    GuardedNavigation::Action action = std::bind(yesNoDialog, context, key, title, text, no, yes);
    auto asking = GuardedNavigation::runGuardedModal(context, std::move(action));
    co_return co_await std::move(asking);
}

// Cancelling gives an empty any, while an empty list is a real answer and clears the pins.
// editPinned() casts to exactly QList<CreatorFeaturedWork>, so the type stored here and the one
// read there must agree.
QCoro::Task<std::any> pinnedShown(QPointer<QWidget> context, std::shared_ptr<FeedRepository> feed,
                                  QList<CreatorFeaturedWork> selection)
{
    auto editing = editPinnedWorks(context, std::move(feed), std::move(selection));
    const auto chosen = co_await std::move(editing);
    co_return chosen ? std::any(*chosen) : std::any();
}

// The same protocol with SocialLinkTexts: an empty any means that the links stay as they are.
QCoro::Task<std::any> linksShown(QPointer<QWidget> context, SocialLinkTexts current)
{
    auto editing = editSocialLinks(context, std::move(current));
    const auto texts = co_await std::move(editing);
    co_return texts ? std::any(*texts) : std::any();
}

// Offers each community under its name with its id as the value, marking the current one. The
// answer holds a qint64, the type chooseCommunity() casts to.
QCoro::Task<std::any> communityShown(QPointer<QWidget> context,
                                     QList<CreatorHomepageCommunityOption> options,
                                     std::optional<qint64> selected)
{
    std::vector<OrvatChoice<qint64>> choices;
    for (const CreatorHomepageCommunityOption &option : options)
        choices.push_back({option.id, option.name});
    auto asking = showOrvatChoiceSheet<qint64>(context, QStringLiteral("选择主页入口社区"),
                                               std::move(choices), selected);
    const std::optional<qint64> chosen = co_await std::move(asking);
    co_return chosen ? std::any(*chosen) : std::any();
}

} // namespace

// Creates every widget once and without data. The preview card and the rows are filled by
// updateViews(), updateCovers() and updatePreview(); the scroll area around them is made in the
// first rebuild().
CreatorHomepageSettingsPage::CreatorHomepageSettingsPage(QWidget *parent)
    : ConsumerWidget(parent)
    , m_stack(new QStackedWidget)
    , m_loadingView(new QWidget)
    , m_errorView(new QWidget)
    , m_content(new QWidget)
    , m_progress(
          orvatBusyLine(QStringLiteral("creator-settings-progress"), QStringLiteral("加载中")))
    , m_save(new OrvatAppBarTextAction(QStringLiteral("保存")))
{
    setObjectName(QStringLiteral("creator-homepage-settings-page"));
    auto *loading = new QVBoxLayout(m_loadingView);
    auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 28);
    spinner->setAccessibleName(QStringLiteral("加载中"));
    loading->addWidget(spinner, 0, Qt::AlignCenter);
    auto *error = new QVBoxLayout(m_errorView);
    error->addStretch(1);
    auto *retry = new QPushButton(QStringLiteral("重新加载"));
    retry->setObjectName(QStringLiteral("creator-settings-reload"));
    OrvatTheme::applyButtonVariant(retry, OrvatButtonVariant::Outlined);
    retry->setMaximumWidth(200);
    error->addWidget(retry, 0, Qt::AlignHCenter);
    error->addStretch(2);
    // Starts a refresh without waiting for it; the outcome reaches the page through the state that
    // rebuild() watches.
    connect(retry, &QPushButton::clicked, this, [this] {
        spawn(read(creatorHomepageSettingsViewModelProvider.notifier()).refresh(),
              kTag + QStringLiteral(".reload"));
    });

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(12);

    // The live preview.
    auto *preview = new MineSectionCard;
    preview->setObjectName(QStringLiteral("creator-settings-preview"));
    preview->addChild(orvatTextLabel(QStringLiteral("主页实时效果预览"),
                                     OrvatTextStyle{15, 600, OrvatColors::text}));
    // Two ways to show a cover share one place: the label draws a freshly cropped PNG or the plain
    // tint, the network image a stored address. updateCovers() chooses between them, and relies on
    // this stack being the label's direct parent.
    auto *coverBox = new QStackedWidget;
    coverBox->setFixedHeight(120);
    m_previewCover = new OrvatLabel;
    m_previewCover->setObjectName(QStringLiteral("creator-settings-preview-cover"));
    m_previewCover->setAlignment(Qt::AlignCenter);
    m_previewCover->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; }")
                                      .arg(OrvatColors::brandTint.name()));
    m_previewCover->setAccessibleName(QStringLiteral("封面"));
    m_previewCoverImage = new OrvatNetworkImage;
    m_previewCoverImage->setAccessibleName(QStringLiteral("封面"));
    coverBox->addWidget(m_previewCover);
    coverBox->addWidget(m_previewCoverImage);
    preview->addChild(coverBox);
    auto *who = new QWidget;
    auto *whoRow = new QHBoxLayout(who);
    whoRow->setContentsMargins(0, 4, 0, 0);
    m_previewAvatar = new OrvatNetworkImage;
    m_previewAvatar->setFixedSize(40, 40);
    m_previewAvatar->setAccessibleName(QStringLiteral("头像"));
    whoRow->addWidget(m_previewAvatar);
    auto *whoText = new QVBoxLayout;
    m_previewName = orvatTextLabel(QString(), OrvatTextStyle{15, 600, OrvatColors::text});
    m_previewName->setObjectName(QStringLiteral("creator-settings-preview-name"));
    m_previewStats = orvatTextLabel(QString(), OrvatTextStyles::bodySmall);
    m_previewStats->setObjectName(QStringLiteral("creator-settings-preview-stats"));
    whoText->addWidget(m_previewName);
    whoText->addWidget(m_previewStats);
    whoRow->addLayout(whoText, 1);
    m_previewReload = new QPushButton(QStringLiteral("重新加载"));
    m_previewReload->setObjectName(QStringLiteral("creator-settings-preview-reload"));
    OrvatTheme::applyButtonVariant(m_previewReload, OrvatButtonVariant::Text);
    whoRow->addWidget(m_previewReload);
    // Drops the cached public profile of this creator. updatePreview() watches that provider, so
    // the figures are loaded again while the draft is left alone.
    connect(m_previewReload, &QPushButton::clicked, this, [this] {
        if (m_document)
            container().invalidate(creatorPublicDetailProvider(m_document->creatorId));
    });
    preview->addChild(who);
    m_previewPinned = orvatTextLabel(QString(), OrvatTextStyles::bodySmall);
    m_previewPinned->setObjectName(QStringLiteral("creator-settings-preview-pinned"));
    preview->addChild(m_previewPinned);
    m_previewButton = new QPushButton(QStringLiteral("预览主页"));
    m_previewButton->setObjectName(QStringLiteral("creator-settings-preview-open"));
    OrvatTheme::applyButtonVariant(m_previewButton, OrvatButtonVariant::Outlined);
    connect(m_previewButton, &QPushButton::clicked, this,
            &CreatorHomepageSettingsPage::openPreview);
    preview->addChild(m_previewButton);
    column->addWidget(preview);

    // The rows.
    auto *thumbBox = new QStackedWidget;
    // Multiplied before dividing, as these are integers: 40 * 16 / 9 = 71, so the thumbnail is
    // 71x40. Dividing first would give 64.
    thumbBox->setFixedSize(kThumb * 16 / 9, kThumb);
    m_coverThumb = new OrvatLabel;
    m_coverThumb->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; }")
                                    .arg(OrvatColors::brandTint.name()));
    m_coverThumbImage = new OrvatNetworkImage;
    thumbBox->addWidget(m_coverThumb);
    thumbBox->addWidget(m_coverThumbImage);
    MineSettingRowOptions coverOptions;
    coverOptions.trailing = thumbBox;
    coverOptions.onTap = [this] { pickCover(); };
    m_coverRow = new MineSettingRow(QStringLiteral("封面图片"), coverOptions);
    m_coverRow->setObjectName(QStringLiteral("creator-settings-cover"));
    column->addWidget(section(QStringLiteral("封面设置"), {m_coverRow}));

    MineSettingRowOptions pinnedOptions;
    // Each tap starts a coroutine with a QPointer to the page, so closing the page under an open
    // sheet leaves the coroutine with a null it can test for.
    pinnedOptions.onTap = [this] {
        spawn(editPinned(QPointer<CreatorHomepageSettingsPage>(this)),
              kTag + QStringLiteral(".pinned"));
    };
    m_pinnedRow = new MineSettingRow(QStringLiteral("置顶作品"), pinnedOptions);
    m_pinnedRow->setObjectName(QStringLiteral("creator-settings-pinned"));
    column->addWidget(section(QStringLiteral("内容展示"), {m_pinnedRow}));

    MineSettingRowOptions communityOptions;
    communityOptions.onTap = [this] {
        spawn(chooseCommunity(QPointer<CreatorHomepageSettingsPage>(this)),
              kTag + QStringLiteral(".community"));
    };
    m_communityRow = new MineSettingRow(QStringLiteral("主页入口社区"), communityOptions);
    m_communityRow->setObjectName(QStringLiteral("creator-settings-community"));
    MineSettingRowOptions linkOptions;
    linkOptions.onTap = [this] {
        spawn(editLinks(QPointer<CreatorHomepageSettingsPage>(this)),
              kTag + QStringLiteral(".links"));
    };
    m_linksRow = new MineSettingRow(QStringLiteral("社交链接"), linkOptions);
    m_linksRow->setObjectName(QStringLiteral("creator-settings-links"));
    column->addWidget(section(QStringLiteral("主页组件"), {m_communityRow, m_linksRow}));
    column->addStretch(1);

    m_progress->hide();

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(m_progress);
    bodyColumn->addWidget(m_stack, 1);
    m_stack->addWidget(m_loadingView);
    // The content view is added in rebuild(); until then the loading view, added first, is the
    // current one.
    m_stack->addWidget(m_errorView);

    auto *scaffold = new MineDetailScaffold(QStringLiteral("专属主页编辑"), body);
    m_save->setObjectName(QStringLiteral("creator-settings-save"));
    connect(m_save, &QAbstractButton::clicked, this, &CreatorHomepageSettingsPage::save);
    scaffold->appBar()->addTrailingWidget(m_save);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
    // Comes after all rows exist, as it writes to them. With no document it disables saving and
    // leaves the community value empty.
    updateViews();
}

CreatorHomepageSettingsPage::~CreatorHomepageSettingsPage() = default;

QAbstractButton *CreatorHomepageSettingsPage::saveButton() const
{
    return m_save;
}

QAbstractButton *CreatorHomepageSettingsPage::previewButton() const
{
    return m_previewButton;
}

// Leaves the comparison to the draft type. Before the first document there is nothing to save, so
// the answer is false.
bool CreatorHomepageSettingsPage::isDirty() const
{
    return m_document && m_draft.differsFrom(m_baseline);
}

// The flag takes over the answer of setLeaveGuard(), so a show without a router, or a refused
// guard, is tried again at the next show.
void CreatorHomepageSettingsPage::showEvent(QShowEvent *event)
{
    ConsumerWidget::showEvent(event);
    if (m_guardInstalled)
        return;
    if (Router *router = Router::of(this)) {
        QPointer<CreatorHomepageSettingsPage> self(this);
        m_guardInstalled = router->setLeaveGuard(this, [self] { return guardLeave(self); });
    }
}

// Answers whether the page may be left: yes without edits, otherwise only on an explicit
// confirmation. A page destroyed while the question was open gives false.
QCoro::Task<bool>
CreatorHomepageSettingsPage::guardLeave(QPointer<CreatorHomepageSettingsPage> self)
{
    if (!self || !self->isDirty())
        co_return true;
    auto asking = guardedYesNo(self.data(), QStringLiteral("creator-settings-discard"),
                               QStringLiteral("放弃修改？"), QStringLiteral("当前修改尚未保存。"),
                               QStringLiteral("继续编辑"), QStringLiteral("放弃修改"));
    const std::optional<std::any> answer = co_await std::move(asking);
    co_return self &&answeredTrue(answer);
}

// Runs again on each change of a watched provider. The draft is reset on a new version alone, so a
// rebuild caused by the public profile leaves the edits in place.
void CreatorHomepageSettingsPage::rebuild()
{
    if (!m_scroll) {
        m_scroll = new OrvatPullRefreshArea(read(clockProvider));
        m_scroll->setObjectName(QStringLiteral("creator-settings-scroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidget(m_content);
        // The callback is stored in the scroll area, so it holds a QPointer and tests it instead
        // of counting on the page being there.
        QPointer<CreatorHomepageSettingsPage> self(this);
        m_scroll->onRefresh = [self] {
            if (self)
                self->pullToRefresh();
        };
        m_stack->addWidget(m_scroll);
    }
    const AsyncValue<CreatorHomepageSettings> state =
        watch(creatorHomepageSettingsViewModelProvider);
    m_holderLoading = state.isLoading();
    if (const CreatorHomepageSettings *document = state.valueOrNull()) {
        // A copy, so saving, the preview and the community sheet still have the last document if a
        // later state carries no value.
        m_document = *document;
        if (m_syncedVersion != document->version) {
            // After the frame, and only if nothing caught up meanwhile.
            QPointer<CreatorHomepageSettingsPage> self(this);
            // The timer reads m_document when it fires, not the document seen here. If versions 4
            // and 5 arrive before it fires, two timers are queued: the first resets from 5, the
            // second finds the versions equal and does nothing.
            QTimer::singleShot(0, this, [self] {
                if (self && self->m_document && self->m_syncedVersion != self->m_document->version)
                    self->resetFrom(*self->m_document);
            });
        }
        m_stack->setCurrentWidget(m_scroll);
        // Runs before a scheduled reset, so for a new version it still draws the old draft;
        // resetFrom() draws the covers and counts again.
        updatePreview();
    } else {
        // Chosen only when the state has no value; a failed refresh that still offers the earlier
        // settings keeps the content visible.
        m_stack->setCurrentWidget(state.hasError() ? m_errorView : m_loadingView);
    }
    updateViews();
}

// Starts over from `settings`: edits, a cropped cover and its upload id go with the old draft. The
// baseline is copied from the new draft, so isDirty() is false right afterwards.
void CreatorHomepageSettingsPage::resetFrom(const CreatorHomepageSettings &settings)
{
    m_syncedVersion = settings.version;
    m_draft = CreatorHomepageSettingsDraft::of(settings);
    m_baseline = m_draft;
    updateViews();
    updateCovers();
}

// Draws the large preview and the row thumbnail by the same order of choice: the cover cropped in
// this draft, else the address in the document, else an empty label showing its tint.
void CreatorHomepageSettingsPage::updateCovers()
{
    if (!m_document)
        return;
    const qreal ratio = devicePixelRatioF();
    // The constructor put the label straight into a QStackedWidget, which became its parent;
    // wrapping the label in another widget would make this cast invalid.
    auto *coverBox = static_cast<QStackedWidget *>(m_previewCover->parentWidget());
    if (m_draft.coverPng) {
        m_previewCover->setPixmap(pixmapOf(*m_draft.coverPng, QSize(480, 120), ratio));
        coverBox->setCurrentWidget(m_previewCover);
    } else if (!m_document->coverUrl.isEmpty()) {
        m_previewCoverImage->setAddress(m_document->coverUrl);
        coverBox->setCurrentWidget(m_previewCoverImage);
    } else {
        // Clears a picture left from an earlier draft, so that only the label's background
        // remains.
        m_previewCover->setPixmap(QPixmap());
        coverBox->setCurrentWidget(m_previewCover);
    }
    auto *thumbBox = static_cast<QStackedWidget *>(m_coverThumb->parentWidget());
    if (m_draft.coverPng) {
        m_coverThumb->setPixmap(pixmapOf(*m_draft.coverPng, thumbBox->size(), ratio));
        thumbBox->setCurrentWidget(m_coverThumb);
    } else if (!m_document->coverUrl.isEmpty()) {
        m_coverThumbImage->setAddress(m_document->coverUrl);
        thumbBox->setCurrentWidget(m_coverThumbImage);
    } else {
        m_coverThumb->setPixmap(QPixmap());
        thumbBox->setCurrentWidget(m_coverThumb);
    }
}

// Called from rebuild() after m_document is set, and dereferences it without a test. It mixes two
// sources: name and figures come from the public profile, cover and pinned count from the draft.
void CreatorHomepageSettingsPage::updatePreview()
{
    updateCovers();
    const AsyncValue<CreatorDetail> detail =
        watch(creatorPublicDetailProvider(m_document->creatorId));
    // Hidden by default and shown again in the error branch, so it disappears once a retry is
    // under way or has worked.
    m_previewReload->setVisible(false);
    if (const CreatorDetail *loaded = detail.valueOrNull()) {
        // Shows the display profile made from the loaded summary, not the summary itself; watching
        // it brings later changes of that profile into the preview.
        const CreatorSummary shown = watch(creatorDisplayProfileProvider(loaded->summary));
        m_previewAvatar->setAddress(shown.avatarUrl);
        m_previewName->setText(shown.displayName);
        m_previewStats->setText(QStringLiteral("%1 粉丝 · %2 作品 · %3 获赞")
                                    .arg(shown.followerCount)
                                    .arg(shown.postCount)
                                    .arg(shown.likeCount));
    } else if (detail.hasError()) {
        m_previewName->setText(QString());
        m_previewStats->setText(QStringLiteral("主页资料加载失败"));
        m_previewReload->setVisible(true);
    } else {
        m_previewName->setText(QString());
        m_previewStats->setText(QStringLiteral("正在加载真实主页资料…"));
    }
    m_previewPinned->setText(QStringLiteral("%1 篇置顶").arg(m_draft.pinnedWorks.size()));
}

// Derives buttons and row values from the draft and the flags, and must follow each change of
// either. It leaves the covers out, so code that changes the cover also calls updateCovers().
void CreatorHomepageSettingsPage::updateViews()
{
    const bool dirty = isDirty();
    m_save->setText(m_saving ? QStringLiteral("保存中…") : QStringLiteral("保存"));
    // A cover still being cropped blocks saving too, otherwise the save could go out without the
    // picture just chosen.
    m_save->setEnabled(m_document && !m_holderLoading && !m_processingCover && !m_saving && dirty);
    // The busy line stands for loading; a running save is shown by the text of the button instead.
    m_progress->setVisible(m_holderLoading);
    m_pinnedRow->setValue(QStringLiteral("%1篇").arg(m_draft.pinnedWorks.size()));
    m_linksRow->setValue(creatorSocialLinksSummary(m_draft));
    // The name is looked up from the drafted id, so the row shows the new choice before it is
    // saved.
    m_communityRow->setValue(
        m_document ? creatorEntryCommunityName(*m_document, m_draft.entryCommunityId) : QString());
    m_previewPinned->setText(QStringLiteral("%1 篇置顶").arg(m_draft.pinnedWorks.size()));
}

// The upload id has to go along with the old picture: if it stayed, saving() would take the cover
// for uploaded and skip sending the new one.
void CreatorHomepageSettingsPage::applyCroppedCover(QByteArray png, QString ratio)
{
    m_draft.coverPng = std::move(png);
    m_draft.uploadedCoverAssetId.reset(); // a new crop is a new upload
    m_draft.ratio = std::move(ratio);
    updateViews();
    updateCovers();
}

// Replaces all three links at once, so a caller changing one has to pass the other two as they
// were.
void CreatorHomepageSettingsPage::setSocialLinks(const QString &xiaohongshu, const QString &weibo,
                                                 const QString &bilibili)
{
    m_draft.xiaohongshu = xiaohongshu;
    m_draft.weibo = weibo;
    m_draft.bilibili = bilibili;
    updateViews();
}

// Takes the whole list in its new order; an empty list unpins everything. The preview count
// follows through updateViews().
void CreatorHomepageSettingsPage::setPinnedWorks(QList<CreatorFeaturedWork> works)
{
    m_draft.pinnedWorks = std::move(works);
    updateViews();
}

// Sets the id in the draft without checking that it is among the available communities; nullopt
// stands for no choice.
void CreatorHomepageSettingsPage::setEntryCommunity(std::optional<qint64> id)
{
    m_draft.entryCommunityId = id;
    updateViews();
}

void CreatorHomepageSettingsPage::pickCover()
{
    if (m_processingCover || m_saving)
        return;
    // Set before the coroutine is created, which runs at once. A second tap then returns early,
    // and coverFlow() clears the flag at its end.
    m_processingCover = true;
    updateViews();
    spawn(coverFlow(QPointer<CreatorHomepageSettingsPage>(this)), kTag + QStringLiteral(".cover"));
}

// Picks a picture, decodes a small preview in the background, lets the crop page cut it and puts
// the result into the draft. Cancelling at any stage leaves the draft unchanged and shows no
// message.
QCoro::Task<> CreatorHomepageSettingsPage::coverFlow(QPointer<CreatorHomepageSettingsPage> self)
{
    // Picker and ratio are taken before the first wait, while the page is surely alive; the shared
    // pointer keeps the picker valid until the flow ends.
    const std::shared_ptr<ImagePicker> picker = self->read(imagePickerProvider);
    const QString ratio = self->m_draft.ratio;
    QString failure;
    std::optional<CroppedCover> cropped;
    try {
        ImagePickRequest request;
        request.maxSize = QSize(kCoverPickBound, kCoverPickBound);
        request.quality = kCoverPickQuality;
        std::optional<PickedImage> picked;
        // The inner try gives failed picking its own message about photo permission. `picked` is
        // then empty, so decoding and cropping are skipped and the flow still reaches the clean-up
        // below.
        try {
            auto picking = picker->pickImage(request);
            picked = co_await std::move(picking);
        } catch (const ImagePickException &) {
            failure = QStringLiteral("无法读取所选图片，请检查相册权限");
        }
        // The page can have gone while the system picker was open, and then decoding would be
        // wasted work.
        if (picked && self) {
            auto decoding = decodeCoverSourceInBackground(picked->bytes, kPreviewBound);
            const CoverCropSource source = co_await std::move(decoding);
            if (self) {
                // The page gets the original bytes for cutting and source.size for its
                // coordinates; the preview is for drawing only. That is why the cover keeps more
                // detail than a cut from the preview would.
                auto *page = new CoverCropPage(picked->bytes, source.preview, source.size, ratio);
                auto pushing = pushPageForResult(self, page);
                const std::any result = co_await std::move(pushing);
                // Leaving the crop page without finishing brings no CroppedCover; the cast then
                // gives null and `cropped` stays empty.
                if (const auto *cover = std::any_cast<CroppedCover>(&result))
                    cropped = *cover;
            }
        }
    } catch (...) {
        failure = QStringLiteral("图片处理失败，请重试");
    }
    if (!self)
        co_return;
    // Success, cancelling and failure all pass here, so the page cannot stay stuck in the
    // processing state.
    self->m_processingCover = false;
    if (cropped)
        self->applyCroppedCover(cropped->png, cropped->ratio);
    // Needed even without a new cover, so the save button takes note of the cleared flag.
    self->updateViews();
    if (!failure.isEmpty())
        self->toast(failure);
}

// Gives the sheet a copy of the pinned works, so nothing done in it touches the draft until a list
// is returned. A cancelled sheet leads to a null cast and no change.
QCoro::Task<> CreatorHomepageSettingsPage::editPinned(QPointer<CreatorHomepageSettingsPage> self)
{
    GuardedNavigation::Action action =
        std::bind(pinnedShown, QPointer<QWidget>(self.data()), self->read(feedRepositoryProvider),
                  self->m_draft.pinnedWorks);
    auto asking = GuardedNavigation::runGuardedModal(self.data(), std::move(action));
    const std::optional<std::any> answer = co_await std::move(asking);
    if (!self || !answer)
        co_return;
    if (const auto *chosen = std::any_cast<QList<CreatorFeaturedWork>>(&*answer))
        self->setPinnedWorks(*chosen);
}

// Passes the three drafted texts by value and writes back only a SocialLinkTexts answer, so
// cancelling keeps the links.
QCoro::Task<> CreatorHomepageSettingsPage::editLinks(QPointer<CreatorHomepageSettingsPage> self)
{
    const SocialLinkTexts current{self->m_draft.xiaohongshu, self->m_draft.weibo,
                                  self->m_draft.bilibili};
    GuardedNavigation::Action action =
        std::bind(linksShown, QPointer<QWidget>(self.data()), current);
    auto asking = GuardedNavigation::runGuardedModal(self.data(), std::move(action));
    const std::optional<std::any> answer = co_await std::move(asking);
    if (!self || !answer)
        co_return;
    if (const auto *texts = std::any_cast<SocialLinkTexts>(&*answer))
        self->setSocialLinks(texts->xiaohongshu, texts->weibo, texts->bilibili);
}

// Needs the document for the list of communities, while the current choice comes from the draft
// and may not be saved yet.
QCoro::Task<>
CreatorHomepageSettingsPage::chooseCommunity(QPointer<CreatorHomepageSettingsPage> self)
{
    if (!self->m_document)
        co_return;
    GuardedNavigation::Action action =
        std::bind(communityShown, QPointer<QWidget>(self.data()),
                  self->m_document->availableCommunities, self->m_draft.entryCommunityId);
    auto asking = GuardedNavigation::runGuardedModal(self.data(), std::move(action));
    const std::optional<std::any> answer = co_await std::move(asking);
    if (!self || !answer)
        co_return;
    // The cast must name qint64, the type communityShown() stored; an empty any gives null and
    // keeps the old choice.
    if (const auto *id = std::any_cast<qint64>(&*answer))
        self->setEntryCommunity(*id);
}

// Opens the public page with the draft laid over the document, so unsaved changes can be seen as
// visitors would see them. Nothing is sent and the draft stays as it is.
void CreatorHomepageSettingsPage::openPreview()
{
    if (!m_document)
        return;
    auto *page = new CreatorDetailPage(container(), m_document->creatorId, std::nullopt,
                                       creatorHomepagePreview(*m_document, m_draft));
    spawn(pushPageOver(this, page), kTag + QStringLiteral(".preview"));
}

// Checks the same conditions as the save button, since it can be called from elsewhere, and sets
// the flag before the coroutine starts.
void CreatorHomepageSettingsPage::save()
{
    if (!m_document || m_processingCover || m_saving || m_holderLoading || !isDirty())
        return;
    m_saving = true;
    updateViews();
    spawn(saving(QPointer<CreatorHomepageSettingsPage>(this)), kTag + QStringLiteral(".save"));
}

// Uploads the cover when the draft has one without an id, then sends the settings. A failure in
// either step lands in the same handler, and draft and baseline are left alone so that saving can
// be tried again.
QCoro::Task<> CreatorHomepageSettingsPage::saving(QPointer<CreatorHomepageSettingsPage> self)
{
    // Container, creator id and version are read up front: after the second wait the page may be
    // gone, yet the invalidations still need them.
    ProviderContainer *container = &self->container();
    const qint64 creatorId = self->m_document->creatorId;
    const qint64 version = self->m_document->version;
    std::exception_ptr failure;
    try {
        // A draft without a new cover skips this, as does a retry after the upload worked but the
        // update failed.
        if (self->m_draft.coverPng && !self->m_draft.uploadedCoverAssetId) {
            // The clock makes names differ between uploads: 1000 milliseconds gives
            // creator-cover-1000.png.
            const QString name = QStringLiteral("creator-cover-%1.png")
                                     .arg(container->read(clockProvider)->epochMillis());
            auto uploading =
                container->read(imageUploadRepositoryProvider)
                    ->uploadImage(*self->m_draft.coverPng, name, QStringLiteral("image/png"),
                                  QStringLiteral("creator_cover"));
            const UploadedImage uploaded = co_await std::move(uploading);
            // The update is built from the page's draft, so without the page nothing more is sent;
            // the upload alone does not change the homepage.
            if (!self)
                co_return;
            // Kept with the draft: a retried save sends it without uploading again.
            self->m_draft.uploadedCoverAssetId = uploaded.requireAssetId();
        }
        // Built after the upload, so the update can carry the id just stored in the draft.
        const CreatorHomepageSettingsUpdate update = self->m_draft.update(version);
        auto sending =
            container->read(creatorHomepageSettingsViewModelProvider.notifier()).save(update);
        co_await std::move(sending);
        // Once the save has gone through, the other homepage editor, both providers for this
        // creator's detail and the home page have to fetch anew, even if this page was closed in
        // the meantime.
        container->invalidate(creatorHomepageViewModelProvider);
        container->invalidate(creatorPublicDetailProvider(creatorId));
        container->invalidate(creatorDetailViewModelProvider(creatorId));
        container->invalidate(homeViewModelProvider);
    } catch (...) {
        // Kept for later, because co_await is not allowed in a catch handler and the conflict
        // dialog must be awaited.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Unlocks the page before a toast or dialog. The dirty state ends later, when the new version
    // reaches rebuild() and resetFrom() runs.
    self->m_saving = false;
    self->updateViews();
    if (!failure) {
        self->toast(QStringLiteral("保存成功"));
        co_return;
    }
    // A conflict gets a question instead of a toast, since sending the same version again would
    // not resolve it.
    if (isCreatorSettingsConflict(failure)) {
        co_await askReload(self);
        co_return;
    }
    self->toast(failureText(failure));
}

// Keeping the draft returns with nothing changed. Otherwise the refresh brings the newer version,
// and it is the reset scheduled by rebuild() that replaces the draft.
QCoro::Task<> CreatorHomepageSettingsPage::askReload(QPointer<CreatorHomepageSettingsPage> self)
{
    auto asking = guardedYesNo(
        self.data(), QStringLiteral("creator-settings-conflict"), QStringLiteral("主页已被更新"),
        QStringLiteral("其他设备或管理员提交了新版本，请刷新后重新编辑。当前草稿仍保留。"),
        QStringLiteral("保留草稿"), QStringLiteral("刷新并放弃草稿"));
    const std::optional<std::any> answer = co_await std::move(asking);
    if (!self || !answeredTrue(answer))
        co_return;
    try {
        auto reloading = self->read(creatorHomepageSettingsViewModelProvider.notifier()).refresh();
        co_await std::move(reloading);
    } catch (...) {
        // The view model shows a failed reload itself.
    }
}

// Refuses while there are edits, because a refresh that finds a new version would reset the draft.
void CreatorHomepageSettingsPage::pullToRefresh()
{
    if (isDirty()) {
        toast(QStringLiteral("请先保存或放弃当前修改"));
        // The pull may have put the area into its refreshing state, so it is taken back when no
        // refresh follows.
        m_scroll->setRefreshing(false);
        return;
    }
    m_scroll->setRefreshing(true);
    spawn(refreshing(QPointer<CreatorHomepageSettingsPage>(this)),
          kTag + QStringLiteral(".refresh"));
}

// Reloads the settings first, then the public profile behind the preview, whose id comes from the
// document. Both are awaited so that the indicator covers the whole refresh.
QCoro::Task<> CreatorHomepageSettingsPage::refreshing(QPointer<CreatorHomepageSettingsPage> self)
{
    ProviderContainer *container = &self->container();
    bool failed = false;
    try {
        auto reloading =
            container->read(creatorHomepageSettingsViewModelProvider.notifier()).refresh();
        co_await std::move(reloading);
        // With the page gone there is no preview left to update, so the second request is skipped.
        if (self && self->m_document) {
            auto detail =
                container->refresh(creatorPublicDetailProvider(self->m_document->creatorId));
            co_await std::move(detail);
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // Done on success and failure alike; an error in either request gives a single toast.
    self->m_scroll->setRefreshing(false);
    if (failed)
        self->toast(QStringLiteral("主页资料刷新失败，请重试"));
}

void CreatorHomepageSettingsPage::toast(const QString &text)
{
    OrvatToast::show(this, text);
}

} // namespace orvat
