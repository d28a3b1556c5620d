/*
 * Shows the creator homepage and keeps an editable draft (intro text and featured works) beside
 * the loaded document. rebuild() watches the view model, copies the document and calls adopt()
 * when its version differs from the one last taken over, which resets draft and baseline. Edits
 * end in refreshDraftViews(), which compares draft with baseline and switches the buttons. save()
 * hands a snapshot to the saving() coroutine, and a version conflict leads on to askReload().
 * Coroutines hold the page through a QPointer and test it after a wait, because the page can be
 * destroyed in between.
 */
#include "creator_homepage_page.h"

#include "app/api/post/feed_repository.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/bars/orvat_busy_line.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/layout/wrap_layout.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/creator_homepage_edit/featured_works_editor.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_inline_notice.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_status_badge.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/media/network_image_loader_provider.h"
#include "app/viewmodels/creator_homepage_edit/creator_homepage_edit_rules.h"
#include "app/viewmodels/creator_homepage_edit/creator_homepage_view_model.h"
#include "app/viewmodels/mine/mine_view_model.h"
#include "creator_work_picker_sheet.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("mine.creator_homepage");
// The API code that saving() reads as a version conflict; it leads to the reload question, while
// other failures end in a toast.
constexpr qint64 kVersionConflict = 40904;

// A section: its title with a tag ("不可编辑" / "可编辑") and an optional
// header button, then the body.
MineSectionCard *section(const QString &title, const QString &tag, QWidget *body,
                         QPushButton *headerButton = nullptr)
{
    auto *card = new MineSectionCard;
    auto *head = new QWidget;
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 4);
    row->setSpacing(8);
    row->addWidget(orvatTextLabel(title, OrvatTextStyle{15, 600, OrvatColors::text}));
    // An empty tag gives a card without a badge, as the community section has it. The exact text
    // "可编辑" selects the brand colour, so rewording it at a caller alone would turn the badge grey.
    if (!tag.isEmpty()) {
        auto *badge = new MineStatusBadge(
            tag, tag == QLatin1String("可编辑") ? OrvatColors::brand : OrvatColors::secondaryText);
        badge->setAccessibleName(tag);
        row->addWidget(badge);
    }
    // The stretch keeps title and badge at the left and pushes the optional button to the right
    // edge.
    row->addStretch(1);
    if (headerButton)
        row->addWidget(headerButton);
    card->addChild(head);
    card->addChild(body);
    return card;
}

// The caption has a fixed width of 72, so the values of stacked lines start at the same place; the
// value widget takes the remaining width.
QWidget *infoLine(const QString &name, QWidget *value)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 2, 0, 2);
    QLabel *caption = orvatTextLabel(name, OrvatTextStyles::bodySmall);
    caption->setFixedWidth(72);
    row->addWidget(caption);
    row->addWidget(value, 1);
    return line;
}

// Trimming serves the test alone: "   " becomes "--", while " a " comes back with its spaces.
QString valueOrDash(const QString &value)
{
    return value.trimmed().isEmpty() ? QStringLiteral("--") : value;
}

// Rethrows the stored exception to learn its type. An error that is not an ApiException gives
// nullopt, which compares unequal to every code. `error` must not be null, as
// std::rethrow_exception requires.
std::optional<qint64> apiCode(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        return api.code();
    } catch (...) {
        return std::nullopt;
    }
}

// The text for the toast: an ApiException brings its own message, anything else gets the general
// one. `error` must not be null here either.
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

// Answers true for reloading and false for going on editing. The context is tested first because
// the modal may start after the page is gone; the empty answer then counts as a no in
// answeredTrue().
QCoro::Task<std::any> conflictDialog(QPointer<QWidget> context)
{
    if (!context)
        co_return std::any();
    auto *dialog =
        new OrvatAlertDialog(QStringLiteral("主页内容已更新"),
                             QStringLiteral("其他设备已修改创作者主页。重新加载会放弃当前草稿。"));
    dialog->setObjectName(QStringLiteral("creator-homepage-conflict"));
    dialog->addAction(QStringLiteral("继续编辑"), false);
    dialog->addAction(QStringLiteral("重新加载"), true);
    auto asking = showOrvatDialog(context, dialog);
    std::any answer = co_await std::move(asking);
    co_return answer;
}

// Works like conflictDialog(), with true meaning that the edits may be dropped; guardLeave() reads
// the answer.
QCoro::Task<std::any> discardDialog(QPointer<QWidget> context)
{
    if (!context)
        co_return std::any();
    auto *dialog =
        new OrvatAlertDialog(QStringLiteral("放弃未保存的修改？"),
                             QStringLiteral("代表作顺序、添加删除和简介修改都不会保存。"));
    dialog->setObjectName(QStringLiteral("creator-homepage-discard"));
    dialog->addAction(QStringLiteral("继续编辑"), false);
    dialog->addAction(QStringLiteral("放弃修改"), true);
    auto asking = showOrvatDialog(context, dialog);
    std::any answer = co_await std::move(asking);
    co_return answer;
}

// Turns the picker's optional post into the std::any a guarded modal answers with: the FeedPost
// itself when one was chosen, an empty any otherwise. The parameters are taken by value so that
// the coroutine frame owns them across the wait.
QCoro::Task<std::any> pickerShown(QPointer<QWidget> context, std::shared_ptr<FeedRepository> feed,
                                  std::shared_ptr<NetworkImageLoader> images, QSet<qint64> excluded)
{
    auto picking =
        pickCreatorWork(context, std::move(feed), std::move(images), std::move(excluded));
    const std::optional<FeedPost> post = co_await std::move(picking);
    co_return post ? std::any(*post) : std::any();
}

// True for an explicit yes alone. No answer, an empty any, a value of another type and false all
// count as no; the pointer form of any_cast gives null on a wrong type instead of throwing.
bool answeredTrue(const std::optional<std::any> &answer)
{
    return answer && answer->has_value() && std::any_cast<bool>(&*answer) &&
           std::any_cast<bool>(*answer);
}

// `location` is a copy held in the coroutine frame, as callers pass temporaries that end before
// the push does.
QCoro::Task<> pushTo(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

} // namespace

// Builds the whole widget tree once, with no data in it; rebuild() fills it in later. The content
// widget is prepared here but enters the stack only when rebuild() creates the scroll area.
CreatorHomepagePage::CreatorHomepagePage(QWidget *parent)
    : ConsumerWidget(parent)
    , m_stack(new QStackedWidget)
    , m_loadingView(new QWidget)
    , m_errorView(new QWidget)
    , m_scroll(nullptr)
    , m_progress(
          orvatBusyLine(QStringLiteral("creator-homepage-progress"), QStringLiteral("保存中")))
    , m_save(new OrvatAppBarTextAction(QStringLiteral("保存")))
    , m_publish(new QPushButton(QStringLiteral("＋")))
{
    setObjectName(QStringLiteral("creator-homepage-page"));

    auto *loading = new QVBoxLayout(m_loadingView);
    auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 28);
    spinner->setAccessibleName(QStringLiteral("加载中"));
    loading->addWidget(spinner, 0, Qt::AlignCenter);

    auto *error = new QVBoxLayout(m_errorView);
    error->addStretch(1);
    QLabel *failed =
        orvatTextLabel(QStringLiteral("创作者主页加载失败"), OrvatTextStyles::bodyLarge);
    failed->setAlignment(Qt::AlignHCenter);
    error->addWidget(failed);
    auto *retry = new QPushButton(QStringLiteral("重新加载"));
    retry->setObjectName(QStringLiteral("creator-homepage-reload"));
    OrvatTheme::applyButtonVariant(retry, OrvatButtonVariant::Outlined);
    retry->setMaximumWidth(200);
    error->addWidget(retry, 0, Qt::AlignHCenter);
    error->addStretch(2);
    // The result is not awaited here. It arrives through the provider that rebuild() watches,
    // which then swaps the error view for what the new state calls for.
    connect(retry, &QPushButton::clicked, this, [this] {
        spawn(read(creatorHomepageViewModelProvider.notifier()).refreshForCurrentSession(),
              kTag + QStringLiteral(".reload"));
    });

    // The content, in the scroll area made once the page is in its scope.
    auto *content = m_content = new QWidget;
    content->setObjectName(QStringLiteral("creator-homepage-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(12);

    m_dirtyNotice = new MineInlineNotice(QStringLiteral("修改后需点击右上角保存"), QIcon(),
                                         QColor(0xD9, 0x77, 0x06));
    m_dirtyNotice->setObjectName(QStringLiteral("creator-homepage-dirty"));
    column->addWidget(m_dirtyNotice);

    auto *certification = new QWidget;
    auto *certColumn = new QVBoxLayout(certification);
    certColumn->setContentsMargins(0, 0, 0, 0);
    auto *certified = new MineStatusBadge(QStringLiteral("已认证UP主"), OrvatColors::brand);
    certified->setAccessibleName(QStringLiteral("已认证UP主"));
    auto *badgeHolder = new QWidget;
    auto *badgeRow = new QHBoxLayout(badgeHolder);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->addWidget(certified);
    badgeRow->addStretch(1);
    certColumn->addWidget(infoLine(QStringLiteral("认证类型"), badgeHolder));
    m_certName = orvatTextLabel(QString(), OrvatTextStyles::bodyMedium);
    m_certName->setObjectName(QStringLiteral("creator-homepage-cert-name"));
    certColumn->addWidget(infoLine(QStringLiteral("认证名称"), m_certName));
    m_certTime = orvatTextLabel(QString(), OrvatTextStyles::bodyMedium);
    m_certTime->setObjectName(QStringLiteral("creator-homepage-cert-time"));
    certColumn->addWidget(infoLine(QStringLiteral("认证时间"), m_certTime));
    column->addWidget(
        section(QStringLiteral("认证信息"), QStringLiteral("不可编辑"), certification));

    m_tags = new QWidget;
    m_tags->setObjectName(QStringLiteral("creator-homepage-tags"));
    // The layout installs itself on m_tags, and rebuild() gets at it again through
    // m_tags->layout().
    new WrapLayout(8, 8, m_tags);
    column->addWidget(section(QStringLiteral("主营行业"), QStringLiteral("不可编辑"), m_tags));

    auto *introBox = new QWidget;
    auto *introColumn = new QVBoxLayout(introBox);
    introColumn->setContentsMargins(0, 0, 0, 0);
    m_intro = new QPlainTextEdit;
    m_intro->setObjectName(QStringLiteral("creator-homepage-intro"));
    m_intro->setPlaceholderText(QStringLiteral("请输入创作简介"));
    m_intro->setAccessibleName(QStringLiteral("创作简介"));
    // Tab moves on to the next control instead of typing a tab character into the intro.
    m_intro->setTabChangesFocus(true);
    // Room for about five lines plus 16 pixels of margin: a line spacing of 20 gives 20 * 5 + 16 =
    // 116. Longer text scrolls inside the field.
    m_intro->setMaximumHeight(m_intro->fontMetrics().lineSpacing() * 5 + 16);
    introColumn->addWidget(m_intro);
    m_counter = orvatTextLabel(QString(), OrvatTextStyles::bodySmall);
    m_counter->setAlignment(Qt::AlignRight);
    introColumn->addWidget(m_counter);
    // Enforces the length limit after the fact, which also covers pasted text: the surplus is cut
    // from the end, then the counter, notice and buttons are brought up to date.
    connect(m_intro, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_intro->toPlainText();
        if (text.size() > kMaxCreatorHomepageIntro) {
            QTextCursor cursor = m_intro->textCursor();
            const int position = std::min<int>(cursor.position(), kMaxCreatorHomepageIntro);
            text.truncate(kMaxCreatorHomepageIntro);
            // Without the blocker, setPlainText() would emit textChanged and enter this handler
            // again.
            const QSignalBlocker block(m_intro);
            m_intro->setPlainText(text);
            cursor = m_intro->textCursor();
            // setPlainText() moves the cursor to the start, so it is put back where it was, or at
            // the limit when it stood in the part cut off. A cursor at limit + 3 returns to the
            // limit.
            cursor.setPosition(position);
            m_intro->setTextCursor(cursor);
        }
        refreshDraftViews();
    });
    column->addWidget(section(QStringLiteral("创作简介"), QStringLiteral("可编辑"), introBox));

    auto *worksBox = new QWidget;
    auto *worksColumn = new QVBoxLayout(worksBox);
    worksColumn->setContentsMargins(0, 0, 0, 0);
    worksColumn->setSpacing(8);
    // The editor reports wishes through signals. moveWork() and removeWork() change m_draft and
    // push it back with setWorks(), so m_draft stays the list that gets compared and saved.
    m_works =
        new FeaturedWorksEditor(QStringLiteral("移除代表作"), [](const CreatorFeaturedWork &work) {
            return creatorWorkStatsLine(work.viewCount, work.likeCount);
        });
    connect(m_works, &FeaturedWorksEditor::moveRequested, this, &CreatorHomepagePage::moveWork);
    connect(m_works, &FeaturedWorksEditor::removeRequested, this, &CreatorHomepagePage::removeWork);
    worksColumn->addWidget(m_works);
    m_addTile = new QPushButton(QStringLiteral("添加置顶作品（最多3篇）"));
    m_addTile->setObjectName(QStringLiteral("creator-homepage-add-tile"));
    OrvatTheme::applyButtonVariant(m_addTile, OrvatButtonVariant::Outlined);
    connect(m_addTile, &QPushButton::clicked, this, &CreatorHomepagePage::openPicker);
    worksColumn->addWidget(m_addTile);
    // A second way to the same picker, placed in the section header; updateActions() switches it
    // together with the tile.
    m_addHeader = new QPushButton(QStringLiteral("添加"));
    m_addHeader->setObjectName(QStringLiteral("creator-homepage-add"));
    OrvatTheme::applyButtonVariant(m_addHeader, OrvatButtonVariant::Text);
    connect(m_addHeader, &QPushButton::clicked, this, &CreatorHomepagePage::openPicker);
    column->addWidget(
        section(QStringLiteral("代表作"), QStringLiteral("可编辑"), worksBox, m_addHeader));

    auto *community = new QWidget;
    auto *communityColumn = new QVBoxLayout(community);
    communityColumn->setContentsMargins(0, 0, 0, 0);
    MineSettingRowOptions circles;
    circles.onTap = [this] { spawn(pushTo(this, AppRoutes::mineCircles), kTag); };
    m_communities = new MineSettingRow(QStringLiteral("我的社区"), circles);
    m_communities->setObjectName(QStringLiteral("creator-homepage-communities"));
    communityColumn->addWidget(m_communities);
    MineSettingRowOptions groups;
    groups.onTap = [this] { spawn(pushTo(this, AppRoutes::mineGroups), kTag); };
    m_groups = new MineSettingRow(QStringLiteral("我的社群"), groups);
    m_groups->setObjectName(QStringLiteral("creator-homepage-groups"));
    communityColumn->addWidget(m_groups);
    column->addWidget(section(QStringLiteral("社区与社群"), QString(), community));
    column->addStretch(1);

    m_progress->hide();

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(m_progress);
    bodyColumn->addWidget(m_stack, 1);
    // The first widget added becomes the current one, so the page starts on the loading view.
    m_stack->addWidget(m_loadingView);
    m_stack->addWidget(m_errorView);

    auto *scaffold = new MineDetailScaffold(QStringLiteral("创作者主页"), body);
    m_publish->setObjectName(QStringLiteral("creator-homepage-publish"));
    m_publish->setToolTip(QStringLiteral("发布作品"));
    m_publish->setAccessibleName(QStringLiteral("发布作品"));
    m_publish->setFlat(true);
    m_publish->setCursor(Qt::PointingHandCursor);
    m_publish->setFixedSize(40, 40);
    m_publish->setFont(orvatFont(20, 500));
    // Opens the publish page with the post type preset to "creator". The button is visible only
    // while m_mayPublish holds.
    connect(m_publish, &QPushButton::clicked, this, [this] {
        AppRoutes::PublishOptions options;
        options.postType = QStringLiteral("creator");
        spawn(pushTo(this, AppRoutes::publishPostPath(options)), kTag + QStringLiteral(".publish"));
    });
    scaffold->appBar()->addTrailingWidget(m_publish);
    m_save->setObjectName(QStringLiteral("creator-homepage-save"));
    connect(m_save, &QAbstractButton::clicked, this, &CreatorHomepagePage::save);
    scaffold->appBar()->addTrailingWidget(m_save);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
    // Has to come last, since it touches widgets made above. With no document yet it leaves saving
    // disabled and the publish button hidden.
    updateActions();
}

CreatorHomepagePage::~CreatorHomepagePage() = default;

QAbstractButton *CreatorHomepagePage::saveButton() const
{
    return m_save;
}

// Compares the live intro text and the ids of the drafted works with the baseline. Without a
// document nothing counts as dirty, so an empty page neither saves nor asks on leaving.
bool CreatorHomepagePage::isDirty() const
{
    return m_document && creatorHomepageDirty(m_intro->toPlainText(), m_baselineIntro,
                                              creatorFeaturedPostIds(m_draft), m_baselineIds);
}

void CreatorHomepagePage::showEvent(QShowEvent *event)
{
    ConsumerWidget::showEvent(event);
    installLeaveGuard();
}

// Runs on each show until it succeeds: when no router is found, or setLeaveGuard() answers false,
// the flag stays false and the next show tries again.
void CreatorHomepagePage::installLeaveGuard()
{
    if (m_guardInstalled)
        return;
    if (Router *router = Router::of(this)) {
        QPointer<CreatorHomepagePage> self(this);
        m_guardInstalled = router->setLeaveGuard(this, [self] { return guardLeave(self); });
    }
}

// Answers whether the page may be left: at once when it is gone or has no edits, otherwise by
// asking. The action binds a QPointer, so the dialog can tell if the page vanished before it
// opens.
QCoro::Task<bool> CreatorHomepagePage::guardLeave(QPointer<CreatorHomepagePage> self)
{
    if (!self || !self->isDirty())
        co_return true;
    GuardedNavigation::Action action = std::bind(discardDialog, QPointer<QWidget>(self.data()));
    auto asking = GuardedNavigation::runGuardedModal(self.data(), std::move(action));
    const std::optional<std::any> answer = co_await std::move(asking);
    // A page destroyed during the question answers false, as does anything but an explicit yes.
    if (!self || !answeredTrue(answer))
        co_return false;
    // The draft becomes the baseline, so nothing asks again on the way out.
    self->m_baselineIntro = self->m_intro->toPlainText();
    self->m_baselineIds = creatorFeaturedPostIds(self->m_draft);
    self->refreshDraftViews();
    co_return true;
}

// Runs again when a watched provider changes, so its steps must bear repetition: the scroll area
// is made once, the draft is replaced on a new version only, and the tag chips are thrown away and
// made anew.
void CreatorHomepagePage::rebuild()
{
    if (!m_scroll) {
        m_scroll = new OrvatPullRefreshArea(read(clockProvider));
        m_scroll->setObjectName(QStringLiteral("creator-homepage-scroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidget(m_content);
        QPointer<CreatorHomepagePage> self(this);
        m_scroll->onRefresh = [self] {
            if (self)
                self->pullToRefresh();
        };
        m_stack->addWidget(m_scroll);
    }
    const AsyncValue<CreatorHomepage> state = watch(creatorHomepageViewModelProvider);
    const AsyncValue<MineProfile> mine = watch(mineViewModelProvider);
    // m_reloading is set by pullToRefresh() and askReload(). Clearing it as soon as the state has
    // stopped loading is what ends a pulled refresh, as pullToRefresh() does not wait for the
    // result.
    m_holderLoading = state.isLoading();
    if (!m_holderLoading)
        m_reloading = false;
    m_scroll->setRefreshing(m_reloading);
    const MineProfile *profile = mine.valueOrNull();
    // Publishing takes a loaded profile with an ordinary account status, an active creator status
    // and a creator id; a profile still loading hides the button.
    m_mayPublish = profile && profile->status == QLatin1String("normal") &&
                   profile->creatorStatus == QLatin1String("active") && profile->creatorId;

    if (const CreatorHomepage *document = state.valueOrNull()) {
        // The copy outlives the provider's value. When a later state has none, m_document keeps
        // the last document and the draft remains.
        m_document = *document;
        // An empty m_syncedVersion differs from every version, so the first document is adopted.
        // If version 3 comes round again because the profile changed, the draft is left alone;
        // version 4 replaces it.
        if (m_syncedVersion != document->version)
            adopt(*document);
        m_certName->setText(valueOrDash(document->certificationName));
        m_certTime->setText(creatorHomepageDate(document->verifiedAt));
        auto *tags = m_tags->layout();
        // takeAt() just detaches an item from the layout, so both the widget and the item have to
        // be deleted here.
        while (QLayoutItem *item = tags->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (document->industryTags.isEmpty())
            tags->addWidget(orvatTextLabel(QStringLiteral("暂未填写"), OrvatTextStyles::bodySmall));
        for (const QString &tag : document->industryTags) {
            QLabel *chip = orvatTextLabel(tag, OrvatTextStyle{13, 500, OrvatColors::brand});
            chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px;"
                                               " padding: 4px 10px; }")
                                    .arg(OrvatColors::brandTint.name()));
            tags->addWidget(chip);
        }
        m_communities->setValue(QStringLiteral("%1个").arg(document->communityCount));
        m_groups->setValue(QStringLiteral("%1个").arg(document->groupCount));
        m_stack->setCurrentWidget(m_scroll);
    } else {
        // Reached only without a value, so a document that is still available stays on screen even
        // when the state reports an error or is loading.
        m_stack->setCurrentWidget(state.hasError() ? m_errorView : m_loadingView);
    }
    refreshDraftViews();
}

// Makes `document` the new starting point: draft and baseline become equal, so isDirty() turns
// false and unsaved edits are gone.
void CreatorHomepagePage::adopt(const CreatorHomepage &document)
{
    m_syncedVersion = document.version;
    m_baselineIntro = document.intro;
    m_baselineIds = creatorFeaturedPostIds(document.featuredWorks);
    m_draft = document.featuredWorks;
    // Keeps textChanged from running refreshDraftViews() in the middle of the change; rebuild()
    // calls it once at its end.
    const QSignalBlocker block(m_intro);
    m_intro->setPlainText(document.intro);
}

// To be called after each change of the draft or baseline, since the list, counter, notice and
// save button are all derived from them here.
void CreatorHomepagePage::refreshDraftViews()
{
    m_works->setWorks(m_draft);
    m_counter->setText(
        QStringLiteral("%1/%2").arg(m_intro->toPlainText().size()).arg(kMaxCreatorHomepageIntro));
    m_dirtyNotice->setVisible(isDirty());
    updateActions();
}

// The one place that turns the state flags into enabled and visible widgets. A running save locks
// the editing controls, so the draft on screen stays the one being sent; a reload shows the busy
// line and blocks saving.
void CreatorHomepagePage::updateActions()
{
    const bool busy = m_saving || m_reloading;
    m_save->setEnabled(m_document && !busy && !m_holderLoading && isDirty());
    m_progress->setVisible(busy);
    m_publish->setVisible(m_mayPublish);
    m_intro->setReadOnly(m_saving);
    m_works->setEditable(!m_saving);
    m_addTile->setEnabled(!m_saving);
    m_addHeader->setEnabled(!m_saving);
}

// A move that moveWithin() refuses changes nothing, so the views are left as they are.
void CreatorHomepagePage::moveWork(int from, int to)
{
    if (m_saving || !moveWithin(m_draft, from, to))
        return;
    refreshDraftViews();
}

// An id that is not in the draft removes nothing. The saved document is untouched until the next
// save.
void CreatorHomepagePage::removeWork(qint64 postId)
{
    if (m_saving)
        return;
    m_draft.removeIf([postId](const CreatorFeaturedWork &work) { return work.postId == postId; });
    refreshDraftViews();
}

// Checks the limit before opening, so a full list gets a toast instead of a picker whose choice
// could not be added.
void CreatorHomepagePage::openPicker()
{
    if (m_saving)
        return;
    if (m_draft.size() >= kMaxCreatorFeaturedWorks) {
        toast(QStringLiteral("置顶作品最多3篇"));
        return;
    }
    spawn(picking(QPointer<CreatorHomepagePage>(this)), kTag + QStringLiteral(".pick"));
}

// QCoro tasks start running at the call, so `self` is still alive up to the first co_await and
// needs no test before it.
QCoro::Task<> CreatorHomepagePage::picking(QPointer<CreatorHomepagePage> self)
{
    QSet<qint64> excluded;
    // Works already in the draft are handed to the picker as excluded. std::as_const keeps the
    // loop from detaching the shared list.
    for (const CreatorFeaturedWork &work : std::as_const(self->m_draft))
        excluded.insert(work.postId);
    GuardedNavigation::Action action =
        std::bind(pickerShown, QPointer<QWidget>(self.data()), self->read(feedRepositoryProvider),
                  self->read(networkImageLoaderProvider), excluded);
    auto asking = GuardedNavigation::runGuardedModal(self.data(), std::move(action));
    const std::optional<std::any> answer = co_await std::move(asking);
    if (!self || !answer)
        co_return;
    const auto *post = std::any_cast<FeedPost>(&*answer);
    // Tested again because the draft can change while the picker is open, for instance when
    // rebuild() adopts a new version.
    if (!post || self->m_draft.size() >= kMaxCreatorFeaturedWorks)
        co_return;
    self->m_draft.append(creatorFeaturedWorkOf(*post));
    self->refreshDraftViews();
}

// Repeats the conditions of the save button, as this method is public and can be called without
// it.
void CreatorHomepagePage::save()
{
    if (!m_document || m_saving || m_reloading || m_holderLoading || !isDirty())
        return;
    // Set before the coroutine is created, which begins at once; from here on a second save()
    // returns early.
    m_saving = true;
    updateActions();
    // Version, ids and text are copied now, so what is sent belongs together whatever happens to
    // the page afterwards.
    spawn(saving(QPointer<CreatorHomepagePage>(this), m_document->version,
                 creatorFeaturedPostIds(m_draft), m_intro->toPlainText()),
          kTag + QStringLiteral(".save"));
}

QCoro::Task<> CreatorHomepagePage::saving(QPointer<CreatorHomepagePage> self, qint64 version,
                                          QList<qint64> ids, QString intro)
{
    // Fetched while the page is known to be alive; after the wait `self` may be null, but the
    // profile must still be invalidated.
    ProviderContainer *container = &self->container();
    std::exception_ptr failure;
    try {
        auto sending =
            container->read(creatorHomepageViewModelProvider.notifier()).save(version, ids, intro);
        co_await std::move(sending);
        // Reached on success only, as a failed save throws past it.
        container->invalidate(mineViewModelProvider);
    } catch (...) {
        // Stored and dealt with below, because C++ does not allow co_await inside a catch handler
        // and askReload() has to be awaited.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Unlocks the editor before any dialog opens. The baseline is not moved here: that happens in
    // rebuild(), when a document with another version arrives.
    self->m_saving = false;
    self->updateActions();
    if (!failure) {
        self->toast(QStringLiteral("创作者主页已保存"));
        co_return;
    }
    if (apiCode(failure) == kVersionConflict) {
        co_await askReload(self);
        co_return;
    }
    self->toast(failureText(failure));
}

// Offers to trade the draft for the current document. Declining returns before anything is
// changed, so the draft survives.
QCoro::Task<> CreatorHomepagePage::askReload(QPointer<CreatorHomepagePage> self)
{
    GuardedNavigation::Action action = std::bind(conflictDialog, QPointer<QWidget>(self.data()));
    auto asking = GuardedNavigation::runGuardedModal(self.data(), std::move(action));
    const std::optional<std::any> answer = co_await std::move(asking);
    if (!self || !answeredTrue(answer))
        co_return;
    // Shows the busy line and blocks saving while the reload runs. The draft itself is dropped
    // later, when rebuild() adopts the newer version.
    self->m_reloading = true;
    self->updateActions();
    try {
        auto reloading =
            self->read(creatorHomepageViewModelProvider.notifier()).refreshForCurrentSession();
        co_await std::move(reloading);
    } catch (...) {
        // The view model shows a failed reload itself.
    }
    // Also reached after a failed reload, so the busy state cannot outlast this coroutine.
    if (self) {
        self->m_reloading = false;
        self->updateActions();
    }
}

// Refused while there are edits, because a reload that brings a new version would overwrite the
// draft in adopt().
void CreatorHomepagePage::pullToRefresh()
{
    if (isDirty()) {
        toast(QStringLiteral("请先保存或放弃当前修改"));
        return;
    }
    // Cleared again in rebuild() once the watched state is no longer loading.
    m_reloading = true;
    updateActions();
    m_scroll->setRefreshing(true);
    spawn(read(creatorHomepageViewModelProvider.notifier()).refreshForCurrentSession(),
          kTag + QStringLiteral(".refresh"));
}

void CreatorHomepagePage::toast(const QString &text)
{
    OrvatToast::show(this, text);
}

} // namespace orvat
