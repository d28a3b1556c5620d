/*
 * Builds the creator settings page and carries out the edits started from its rows. The
 * constructor creates three stacked views and a table of rows keyed by title; listeners on the
 * settings, watermark and visibility providers all lead to refresh(), which rewrites the page from
 * the providers' current values. Taps start coroutines that open a guarded sheet, then save or
 * submit the choice. Because the page can be destroyed at each suspension, those coroutines hold
 * it in a QPointer and test it before using it again.
 */
#include "creator_settings_page.h"

#include "app/api/interests/interest_catalog_repository.h"
#include "app/api/post/post_publication_repository.h"
#include "app/components/common/bars/orvat_busy_line.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/interests/interest_multi_select_sheet.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/components/post_composer/post_watermark_sheet.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/viewmodels/account_security/post_visibility_view_model.h"
#include "app/viewmodels/mine/mine_view_model.h"
#include "creator_settings_sheets.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("creator_settings.page");

// The keys are the policy values stored in the settings, and the table's order is the order of
// choices in the sheet. directMessageLabel() and runDirectMessages() both read it, so labels and
// options stay in step.
const QList<std::pair<QString, QString>> &directMessagePolicies()
{
    static const QList<std::pair<QString, QString>> policies{
        {QStringLiteral("everyone"), QStringLiteral("所有人")},
        {QStringLiteral("following"), QStringLiteral("仅关注的人")},
        {QStringLiteral("mutual"), QStringLiteral("仅互相关注")},
        {QStringLiteral("closed"), QStringLiteral("关闭私信")},
    };
    return policies;
}

QString visibilitySubtitle(PostVisibility visibility)
{
    switch (visibility) {
    case PostVisibility::everyone:
        return QStringLiteral("所有已登录用户可查看");
    case PostVisibility::friendsAndFollowers:
        return QStringLiteral("好友或关注你的粉丝可以查看");
    case PostVisibility::onlyMe:
        return QStringLiteral("仅自己可以查看");
    }
    return {};
}

QStringList idsOf(const QList<CreatorInterest> &interests)
{
    QStringList ids;
    for (const CreatorInterest &interest : interests)
        ids.append(interest.id);
    return ids;
}

// Goes back one page if there is history, otherwise straight to the mine route, so the button
// works when this page was the first one opened. A destroyed page or one without a router does
// nothing.
QCoro::Task<> leave(QPointer<QWidget> page)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    if (router->canPop()) {
        auto popping = router->pop();
        co_await std::move(popping);
    } else {
        router->go(AppRoutes::mine);
    }
}

QCoro::Task<> pushGuarded(QPointer<QWidget> page, QString location)
{
    co_await GuardedNavigation::pushGuarded(page, location);
}

QCoro::Task<> modal(QPointer<QWidget> page, GuardedNavigation::Action action)
{
    co_await GuardedNavigation::runGuardedModal(page, std::move(action));
}

// Adapts a task without a result to the std::any that a guarded action must return. The value true
// carries no choice; it just marks that the work ended.
QCoro::Task<std::any> asAny(QCoro::Task<> work)
{
    co_await std::move(work);
    co_return std::any(true);
}

} // namespace

CreatorSettingsPage::CreatorSettingsPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("creator_settings_page"));
    m_stack = new QStackedWidget;

    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    m_spinner = new OrvatImageSpinner(OrvatColors::brand, 28, loading);
    m_spinner->setAccessibleName(QStringLiteral("加载中"));
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);

    auto *failed = new QWidget;
    auto *failedLayout = new QVBoxLayout(failed);
    failedLayout->setContentsMargins(32, 0, 32, 0);
    failedLayout->setSpacing(12);
    m_errorTitle = new OrvatLabel(failed);
    m_errorTitle->setObjectName(QStringLiteral("creator-settings-error-title"));
    m_errorTitle->setFont(OrvatTextStyles::titleMedium.font());
    m_errorTitle->setAlignment(Qt::AlignCenter);
    m_errorText = new OrvatLabel(failed);
    m_errorText->setWordWrap(true);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setFont(OrvatTextStyles::bodySmall.font());
    m_errorButton = new QPushButton(failed);
    m_errorButton->setObjectName(QStringLiteral("creator-settings-error-action"));
    failedLayout->addStretch(1);
    failedLayout->addWidget(m_errorTitle);
    failedLayout->addWidget(m_errorText);
    failedLayout->addWidget(m_errorButton, 0, Qt::AlignHCenter);
    failedLayout->addStretch(2);
    // One button serves both failures, and refresh() sets m_notActive to pick the behaviour. An
    // inactive identity drops the cached mine data before leaving, so that page reads the account
    // state again; other failures reload the settings.
    connect(m_errorButton, &QPushButton::clicked, this, [this] {
        if (m_notActive) {
            m_container.invalidate(mineViewModelProvider);
            spawn(leave(this), kTag);
            return;
        }
        spawn(holder().refreshForCurrentSession(), kTag);
    });

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    m_progress = orvatBusyLine(QStringLiteral("creator-settings-progress"),
                               QStringLiteral("正在更新"), content);
    contentLayout->addWidget(m_progress);
    m_area = new OrvatPullRefreshArea(container.read(clockProvider), content);
    m_area->setObjectName(QStringLiteral("creator-settings-scroll"));
    m_area->setWidgetResizable(true);
    m_area->setFrameShape(QFrame::NoFrame);
    QPointer<CreatorSettingsPage> self(this);
    m_area->onRefresh = [self] {
        if (self)
            spawn(runPull(self), kTag);
    };
    contentLayout->addWidget(m_area, 1);

    auto *sections = new QWidget;
    auto *column = new QVBoxLayout(sections);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(16);
    // Builds a heading and a card of rows, with a divider before every row but the first: six rows
    // get five dividers. Rows are stored in m_rows by title, so titles must be unique across the
    // whole page, not just within a section.
    const auto makeSection = [&](const QString &title,
                                 const QList<std::pair<QString, std::function<void()>>> &rows) {
        auto *heading = new OrvatLabel(title, sections);
        heading->setFont(orvatFont(14, 600));
        column->addWidget(heading);
        QList<QWidget *> children;
        for (const auto &[rowTitle, onTap] : rows) {
            if (!children.isEmpty()) {
                auto *divider = new MineCardDivider;
                m_dividers.append(divider);
                // Records which row the divider precedes, so refresh() can hide both together.
                divider->setProperty("beforeRow", rowTitle);
                children.append(divider);
            }
            MineSettingRowOptions options;
            options.onTap = onTap;
            // An empty function counts as false, so rows declared with {} show no chevron and have
            // no tap action.
            options.showChevron = static_cast<bool>(onTap);
            auto *row = new MineSettingRow(rowTitle, options);
            m_rows.insert(rowTitle, row);
            children.append(row);
        }
        MineSectionCardStyle style;
        style.padding = QMargins(0, 4, 0, 4);
        column->addWidget(new MineSectionCard(children, style, sections));
    };
    // These titles double as lookup keys in refresh(), which uses the result of row() without a
    // null test. Changing a title here means changing it there too, including the two compared
    // against the divider property.
    makeSection(QStringLiteral("创作偏好"),
                {{QStringLiteral("主营行业标签"), [this] { openInterests(); }},
                 {QStringLiteral("标签变更状态"), [this] { openPendingInterests(); }},
                 {QStringLiteral("上次审核结果"), {}},
                 {QStringLiteral("水印设置"), [this] { openWatermark(); }},
                 {QStringLiteral("动态可见范围"), [this] { openVisibility(); }},
                 {QStringLiteral("专属主页编辑"),
                  [this] { push(AppRoutes::mineCreatorHomepageSettings); }}});
    makeSection(
        QStringLiteral("互动管理"),
        {{QStringLiteral("内容管理"), [this] { push(AppRoutes::mineCreatorContentManagement); }},
         {QStringLiteral("设置管理员"), [this] { push(AppRoutes::mineCreatorManagers); }},
         {QStringLiteral("私信设置"), [this] { openDirectMessages(); }},
         {QStringLiteral("自动回复"), [this] { openAutoReply(); }}});
    makeSection(QStringLiteral("认证信息"),
                {{QStringLiteral("认证类型"), {}}, {QStringLiteral("认证时间"), {}}});
    column->addStretch(1);
    m_area->setWidget(sections);

    // The order fixes the stack indexes that refresh() uses: 0 for loading, 1 for failure, 2 for
    // content.
    m_stack->addWidget(loading);
    m_stack->addWidget(failed);
    m_stack->addWidget(content);
    auto *scaffold =
        new MineDetailScaffold(QStringLiteral("创作者设置"), m_stack, nullptr, {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    // Takes whatever arguments a provider passes and ignores them, so one callback fits three
    // value types. refresh() reads the values itself.
    const auto follow = [self](const auto &...) {
        if (self)
            self->refresh();
    };
    const auto followError = [self](std::exception_ptr) {
        if (self)
            self->refresh();
    };
    m_settings = m_container.listen(creatorSettingsViewModelProvider, follow, followError);
    m_watermark = m_container.listen(postWatermarkPolicyProvider, follow, followError);
    m_visibility = m_container.listen(postVisibilityViewModelProvider, follow, followError);
    if (AppLifecycle *lifecycle = m_container.read(appLifecycleProvider))
        connect(lifecycle, &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
            if (state == AppLifecycleState::Resumed)
                lifecycleChanged();
        });
    // A review decided elsewhere shows as soon as the page opens.
    QMetaObject::invokeMethod(
        this,
        [self] {
            // Runs from the event loop, after construction. If the provider is still loading, that
            // load already brings current data and a second request is skipped.
            if (self && !self->m_container.read(creatorSettingsViewModelProvider).isLoading())
                spawn(self->holder().refreshForCurrentSession(), kTag);
        },
        Qt::QueuedConnection);
    // Fills the page from the values already present. It has to come after the rows and the stack
    // exist, because refresh() uses them directly.
    refresh();
}

CreatorSettingsPage::~CreatorSettingsPage() = default;

CreatorSettingsViewModel &CreatorSettingsPage::holder() const
{
    return m_container.read(creatorSettingsViewModelProvider.notifier());
}

// An unknown title gives null.
MineSettingRow *CreatorSettingsPage::row(const QString &title) const
{
    return m_rows.value(title);
}

QWidget *CreatorSettingsPage::shownPart() const
{
    return m_stack->currentWidget();
}

QString CreatorSettingsPage::directMessageLabel(const QString &policy)
{
    for (const auto &[value, label] : directMessagePolicies())
        if (value == policy)
            return label;
    // Matches the choice runDirectMessages() preselects for a policy missing from the table.
    return QStringLiteral("所有人");
}

QString CreatorSettingsPage::certifiedAtText(const std::optional<QString> &certifiedAt)
{
    const QString text = certifiedAt.value_or(QString()).trimmed();
    if (text.isEmpty())
        return QStringLiteral("长期有效");
    // Keeps the first ten characters, which for an ISO 8601 timestamp is the yyyy-MM-dd part. No
    // time zone conversion takes place, so the day shown is the one in the string.
    return text.left(10);
}

// Rethrows to reach the concrete type. Both the code 40401 and the HTTP status 404 must match, so
// an ordinary 404 counts as a loading failure. The pointer must not be null, since rethrowing a
// null one is undefined; refresh() checks hasError() first.
bool CreatorSettingsPage::isIdentityNotActive(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.code() == 40401 && e.statusCode() == 404;
    } catch (...) {
        return false;
    }
}

// Redraws the page from the providers without awaiting or fetching, so it can run after any of
// their changes. Without settings it shows the spinner or the failure view and stops; with
// settings it fills each row and the conditional dividers.
void CreatorSettingsPage::refresh()
{
    const AsyncValue<CreatorSettings> &async = m_container.read(creatorSettingsViewModelProvider);
    const CreatorSettings *settings = async.valueOrNull();
    if (!settings) {
        // A retry that is still loading counts as loading, so the spinner replaces the old error.
        // Once settings exist this branch is not reached, and a later error leaves the content in
        // view.
        if (async.hasError() && !async.isLoading()) {
            m_notActive = isIdentityNotActive(async.error());
            m_errorTitle->setText(m_notActive ? QStringLiteral("创作者身份尚未生效")
                                              : QStringLiteral("创作者设置加载失败"));
            m_errorText->setText(
                m_notActive ? QStringLiteral(
                                  "当前账号暂时无法使用创作者设置，请返回“我的”页面刷新账号状态。")
                            : QString());
            m_errorText->setVisible(m_notActive);
            m_errorButton->setText(m_notActive ? QStringLiteral("返回我的")
                                               : QStringLiteral("重新加载"));
            OrvatTheme::applyButtonVariant(m_errorButton, m_notActive
                                                              ? OrvatButtonVariant::Filled
                                                              : OrvatButtonVariant::Outlined);
            m_stack->setCurrentIndex(1);
        } else {
            m_stack->setCurrentIndex(0);
        }
        return;
    }
    m_stack->setCurrentIndex(2);
    const bool loading = async.isLoading();
    m_progress->setVisible(loading);
    // Ends the pull indicator on every pass with settings, including passes caused by the
    // watermark or visibility provider. The busy line above takes over while the settings
    // themselves are loading.
    m_area->setRefreshing(false);

    // A change can be absent, pending, rejected or in another status. The last case sets neither
    // flag, so it looks like having no change.
    const std::optional<CreatorInterestChange> &change = settings->pendingInterestChange;
    const bool pending = change && change->status == QLatin1String("pending");
    const bool rejected = change && change->status == QLatin1String("rejected");
    QStringList names;
    for (const CreatorInterest &interest : settings->mainInterests)
        names.append(interest.name);
    MineSettingRow *tags = row(QStringLiteral("主营行业标签"));
    tags->setValue(names.isEmpty() ? QStringLiteral("待补齐") : names.join(QStringLiteral("、")));
    // While a review is pending the tags cannot be edited: the tap is off and the loading mark is
    // suppressed, and the status row below tells the user why.
    tags->setLoading(loading && !pending);
    tags->setTapEnabled(!pending);
    row(QStringLiteral("标签变更状态"))->setValue(QStringLiteral("审核中"));
    row(QStringLiteral("标签变更状态"))->setVisible(pending);
    MineSettingRow *result = row(QStringLiteral("上次审核结果"));
    result->setVisible(rejected);
    if (rejected)
        result->setValue(change->reviewReasonNote && !change->reviewReasonNote->trimmed().isEmpty()
                             ? *change->reviewReasonNote
                             : QStringLiteral("未通过，可重新选择提交"));
    // Dividers follow their rows, or two lines would meet where a row is hidden. With no pending
    // or rejected change the first card shows four rows and three dividers.
    for (QWidget *divider : m_dividers) {
        const QString before = divider->property("beforeRow").toString();
        if (before == QLatin1String("标签变更状态"))
            divider->setVisible(pending);
        else if (before == QLatin1String("上次审核结果"))
            divider->setVisible(rejected);
    }

    const AsyncValue<PostWatermarkPolicy> &watermark =
        m_container.read(postWatermarkPolicyProvider);
    QString watermarkText = QStringLiteral("加载中…");
    // An existing policy wins over loading and error, so a reload does not make the text flicker.
    // Missing eligibility or availability is tested before enabled, because the switch means
    // nothing without them.
    if (const PostWatermarkPolicy *policy = watermark.valueOrNull())
        watermarkText =
            !policy->eligible || !policy->available
                ? QStringLiteral("暂不可用")
                : (policy->enabled ? QStringLiteral("已开启") : QStringLiteral("已关闭"));
    else if (watermark.hasError() && !watermark.isLoading())
        watermarkText = QStringLiteral("读取失败");
    row(QStringLiteral("水印设置"))->setValue(watermarkText);

    const AsyncValue<PostVisibility> &visibility =
        m_container.read(postVisibilityViewModelProvider);
    MineSettingRow *visibilityRow = row(QStringLiteral("动态可见范围"));
    if (const PostVisibility *value = visibility.valueOrNull())
        visibilityRow->setValue(postVisibilityLabel(*value));
    else
        visibilityRow->setValue(visibility.hasError() ? QStringLiteral("读取失败")
                                                      : QStringLiteral("加载中…"));
    visibilityRow->setLoading(visibility.isLoading());
    // The sheet needs a current choice to start from, so the row can be tapped only once a value
    // exists.
    visibilityRow->setTapEnabled(visibility.valueOrNull() != nullptr);

    row(QStringLiteral("私信设置"))->setValue(directMessageLabel(settings->directMessagePolicy));
    row(QStringLiteral("自动回复"))
        ->setValue(settings->autoReplyEnabled ? QStringLiteral("已开启")
                                              : QStringLiteral("已关闭"));
    row(QStringLiteral("认证类型"))->setValue(settings->certificationName);
    row(QStringLiteral("认证时间"))->setValue(certifiedAtText(settings->certifiedAt));
}

// On resume, reloads just when a review is pending, because its outcome can be decided while the
// app is in the background.
void CreatorSettingsPage::lifecycleChanged()
{
    const CreatorSettings *settings =
        m_container.read(creatorSettingsViewModelProvider).valueOrNull();
    if (settings && settings->pendingInterestChange &&
        settings->pendingInterestChange->status == QLatin1String("pending"))
        spawn(holder().refreshForCurrentSession(), kTag);
}

void CreatorSettingsPage::push(const QString &location)
{
    spawn(pushGuarded(this, location), kTag);
}

void CreatorSettingsPage::toast(const QString &text)
{
    OrvatToast::show(this, text);
}

QCoro::Task<> CreatorSettingsPage::runPull(QPointer<CreatorSettingsPage> self)
{
    ProviderContainer &container = self->m_container;
    // A QCoro task starts running when it is created, so the settings refresh is already under way
    // when visibility is invalidated, and the two need not wait for each other.
    QCoro::Task<> settings = self->holder().refreshForCurrentSession();
    container.invalidate(postVisibilityViewModelProvider);
    try {
        co_await std::move(settings);
    } catch (...) {
        // The view model shows a failed refresh itself.
    }
    // Runs after success and failure alike, because the exception is swallowed above; otherwise a
    // failed refresh could leave the pull indicator turning.
    if (self)
        self->m_area->setRefreshing(false);
}

void CreatorSettingsPage::openInterests()
{
    spawn(runInterests(this), kTag);
}

// Changes the main interest tags in stages: refresh the settings, load the categories, show the
// sheet, submit for review. The account is compared with the starting one after each stage that
// waits before submission, so a choice made under one account is not sent under another.
QCoro::Task<> CreatorSettingsPage::runInterests(QPointer<CreatorSettingsPage> self)
{
    // Taken while the page is certainly alive, so the container can still be read after a
    // suspension that outlives the page.
    ProviderContainer &container = self->m_container;
    const SessionIdentity identity = container.read(sessionIdentityProvider);
    try {
        // The version and tags sent later must be current, so editing starts from a fresh load
        // rather than from what the page was showing.
        co_await self->holder().refreshForCurrentSession();
        // A destroyed page takes the same exit as a changed account; the handler then finds self
        // null and shows no toast.
        if (!self || container.read(sessionIdentityProvider) != identity)
            throw CreatorSettingsSessionChangedException();
        const CreatorSettings *value =
            container.read(creatorSettingsViewModelProvider).valueOrNull();
        if (!value)
            co_return;
        // Copies the settings because the pointer leads into provider state, which may be replaced
        // during the awaits that follow.
        const CreatorSettings settings = *value;
        // Drops the cached categories so that the sheet offers a newly loaded list.
        container.invalidate(interestCategoriesProvider);
        const QList<InterestCategory> categories =
            co_await container.read(interestCategoriesProvider.future());
        if (!self || container.read(sessionIdentityProvider) != identity)
            throw CreatorSettingsSessionChangedException();
        const QStringList current = idsOf(settings.mainInterests);
        GuardedNavigation::Action show = [self, categories, current]() -> QCoro::Task<std::any> {
            // The inner lambda is the coroutine and gets its data as parameters, which are copied
            // into its frame. Captures would live in the closure object instead and could be gone
            // when the coroutine resumes. The other sheets below use the same form.
            return [](QPointer<CreatorSettingsPage> page, QList<InterestCategory> offered,
                      QStringList chosen) -> QCoro::Task<std::any> {
                QCoro::Task<std::optional<QStringList>> sheet = showInterestMultiSelectSheet(
                    page, offered, chosen, InterestSheetLook::CreatorSettings);
                const std::optional<QStringList> picked = co_await std::move(sheet);
                // Dismissal becomes an empty any, so it stays distinct from confirming an empty
                // selection.
                co_return picked ? std::any(*picked) : std::any();
            }(self, categories, current);
        };
        const std::optional<std::any> opened =
            co_await GuardedNavigation::runGuardedModal(self.data(), show);
        // Two kinds of nothing end here: no result from the guard, and an empty any from a
        // dismissed sheet. The cast must name the exact type stored above, or it yields null and
        // the choice is dropped.
        const QStringList *picked = opened ? std::any_cast<QStringList>(&*opened) : nullptr;
        if (!picked || !self)
            co_return;
        if (container.read(sessionIdentityProvider) != identity)
            throw CreatorSettingsSessionChangedException();
        // Compares as sets, so order and duplicates do not count: choosing b, a when a, b is
        // stored is no change and sends no request.
        if (QSet<QString>(picked->begin(), picked->end()) ==
            QSet<QString>(current.begin(), current.end())) {
            self->toast(QStringLiteral("主营行业标签没有变化"));
            co_return;
        }
        // Sends the tags and version the user started from along with the new choice and the
        // account, so the view model has the basis of the edit as well as its result.
        co_await self->holder().submitInterestChange(current, settings.creatorInterestVersion,
                                                     identity, *picked);
        if (!self)
            co_return;
        container.invalidate(mineViewModelProvider);
        self->toast(QStringLiteral("主营行业标签变更已提交审核"));
    } catch (const CreatorSettingsSessionChangedException &) {
        if (self)
            self->toast(QStringLiteral("账号已切换，请在当前账号重新操作"));
    } catch (const ApiException &error) {
        if (self)
            self->toast(error.message());
    } catch (...) {
        if (self)
            self->toast(QStringLiteral("标签变更提交失败，请稍后重试"));
    }
}

void CreatorSettingsPage::openPendingInterests()
{
    const CreatorSettings *settings =
        m_container.read(creatorSettingsViewModelProvider).valueOrNull();
    // Reads the settings again at the tap, since the change may have been settled after the row
    // was drawn; then no sheet opens.
    if (!settings || !settings->pendingInterestChange)
        return;
    QList<PendingInterestChip> chips;
    for (const CreatorInterest &interest : settings->pendingInterestChange->interests)
        chips.append({interest.id, interest.name});
    QPointer<CreatorSettingsPage> self(this);
    GuardedNavigation::Action show = [self, chips]() -> QCoro::Task<std::any> {
        // This lambda is not itself a coroutine; it hands the sheet's task to asAny(), whose frame
        // keeps it. That is why it needs no inner lambda with parameters.
        return asAny(showPendingInterestsSheet(self, chips));
    };
    spawn(modal(this, show), kTag);
}

void CreatorSettingsPage::openWatermark()
{
    spawn(runWatermark(this), kTag);
}

QCoro::Task<> CreatorSettingsPage::runWatermark(QPointer<CreatorSettingsPage> self)
{
    ProviderContainer *container = &self->m_container;
    // The sheet works on the container directly and returns no choice. The policy is therefore
    // reloaded after it closes whatever happened inside, which updates the row through the
    // listener.
    co_await showPostWatermarkSheet(self.data(), container);
    if (self)
        container->invalidate(postWatermarkPolicyProvider);
}

void CreatorSettingsPage::openVisibility()
{
    spawn(runVisibility(this), kTag);
}

// Offers every visibility with its API value as the key, then saves the key that comes back. The
// result shows up in the row through the provider's listener; the toast only confirms it.
QCoro::Task<> CreatorSettingsPage::runVisibility(QPointer<CreatorSettingsPage> self)
{
    ProviderContainer &container = self->m_container;
    const PostVisibility *value = container.read(postVisibilityViewModelProvider).valueOrNull();
    if (!value)
        co_return;
    QList<CreatorChoiceOption> options;
    for (PostVisibility visibility : allPostVisibilities())
        options.append(
            {postVisibilityApiValue(visibility), postVisibilityLabel(visibility),
             visibilitySubtitle(visibility),
             QStringLiteral("creator-visibility-") + postVisibilityApiValue(visibility)});
    // Turned into a string of its own before the first await, so the pointer into provider state
    // is not used across a suspension.
    const QString current = postVisibilityApiValue(*value);
    GuardedNavigation::Action show = [self, options, current]() -> QCoro::Task<std::any> {
        return [](QPointer<CreatorSettingsPage> page, QList<CreatorChoiceOption> offered,
                  QString chosen) -> QCoro::Task<std::any> {
            const std::optional<QString> picked = co_await showCreatorChoiceSheet(
                page, QStringLiteral("动态可见范围"), offered, chosen);
            co_return picked ? std::any(*picked) : std::any();
        }(self, options, current);
    };
    const std::optional<std::any> opened =
        co_await GuardedNavigation::runGuardedModal(self.data(), show);
    const QString *picked = opened ? std::any_cast<QString>(&*opened) : nullptr;
    if (!picked || !self)
        co_return;
    // Opening the sheet lies outside this block, so the toasts below speak of saving alone. An
    // ApiException supplies its own message; other failures get the general text.
    try {
        co_await container.read(postVisibilityViewModelProvider.notifier())
            .save(postVisibilityFromApi(*picked));
        if (self)
            self->toast(QStringLiteral("动态可见范围已更新"));
    } catch (const ApiException &error) {
        if (self)
            self->toast(error.message());
    } catch (...) {
        if (self)
            self->toast(QStringLiteral("动态可见范围更新失败，请稍后重试"));
    }
}

void CreatorSettingsPage::openDirectMessages()
{
    spawn(runDirectMessages(this), kTag);
}

QCoro::Task<> CreatorSettingsPage::runDirectMessages(QPointer<CreatorSettingsPage> self)
{
    const CreatorSettings *value =
        self->m_container.read(creatorSettingsViewModelProvider).valueOrNull();
    if (!value)
        co_return;
    QList<CreatorChoiceOption> options;
    for (const auto &[policy, label] : directMessagePolicies())
        options.append({policy, label, {}, QStringLiteral("creator-dm-") + policy});
    // A policy the table does not know shows, and starts, as "everyone".
    QString current = QStringLiteral("everyone");
    // Compares against the table so that the sheet opens with an option it really contains. For a
    // stored "mutual" the loop sets current to that; an unlisted value leaves the default in
    // place.
    for (const auto &[policy, label] : directMessagePolicies())
        if (policy == value->directMessagePolicy)
            current = policy;
    GuardedNavigation::Action show = [self, options, current]() -> QCoro::Task<std::any> {
        return [](QPointer<CreatorSettingsPage> page, QList<CreatorChoiceOption> offered,
                  QString chosen) -> QCoro::Task<std::any> {
            const std::optional<QString> picked =
                co_await showCreatorChoiceSheet(page, QStringLiteral("私信设置"), offered, chosen);
            co_return picked ? std::any(*picked) : std::any();
        }(self, options, current);
    };
    const std::optional<std::any> opened =
        co_await GuardedNavigation::runGuardedModal(self.data(), show);
    const QString *picked = opened ? std::any_cast<QString>(&*opened) : nullptr;
    if (!picked || !self)
        co_return;
    // Reads the settings again because they may have changed while the sheet was open. Saving the
    // earlier copy would write back old values of the other fields; this way just the policy
    // differs from the latest state.
    const CreatorSettings *latest =
        self->m_container.read(creatorSettingsViewModelProvider).valueOrNull();
    if (!latest)
        co_return;
    CreatorSettings next = *latest;
    next.directMessagePolicy = *picked;
    // Runs even if the same policy was picked again, as there is no comparison with the old one.
    co_await runSave(self, next);
}

void CreatorSettingsPage::openAutoReply()
{
    spawn(runAutoReply(this), kTag);
}

// Edits the switch and the reply text in one sheet and saves both together. Leaving without a
// choice saves nothing.
QCoro::Task<> CreatorSettingsPage::runAutoReply(QPointer<CreatorSettingsPage> self)
{
    const CreatorSettings *value =
        self->m_container.read(creatorSettingsViewModelProvider).valueOrNull();
    if (!value)
        co_return;
    const bool enabled = value->autoReplyEnabled;
    // A missing reply opens as an empty field; an empty field is turned back into a missing reply
    // before saving.
    const QString content = value->autoReplyContent.value_or(QString());
    GuardedNavigation::Action show = [self, enabled, content]() -> QCoro::Task<std::any> {
        return
            [](QPointer<CreatorSettingsPage> page, bool on, QString text) -> QCoro::Task<std::any> {
                const std::optional<AutoReplyChoice> picked =
                    co_await showAutoReplySheet(page, on, text);
                co_return picked ? std::any(*picked) : std::any();
            }(self, enabled, content);
    };
    const std::optional<std::any> opened =
        co_await GuardedNavigation::runGuardedModal(self.data(), show);
    const AutoReplyChoice *picked = opened ? std::any_cast<AutoReplyChoice>(&*opened) : nullptr;
    if (!picked || !self)
        co_return;
    // As with the message policy, the choice is applied to the latest settings rather than to
    // those read before the sheet opened.
    const CreatorSettings *latest =
        self->m_container.read(creatorSettingsViewModelProvider).valueOrNull();
    if (!latest)
        co_return;
    CreatorSettings next = *latest;
    next.autoReplyEnabled = picked->enabled;
    // Switching off with an empty field clears the stored reply; with text it is kept.
    if (picked->content.isEmpty())
        next.autoReplyContent.reset();
    else
        next.autoReplyContent = picked->content;
    co_await runSave(self, next);
}

// Shared last step of the message policy and auto reply edits. It takes the whole settings object
// by value, so the coroutine keeps its own copy, and it handles failures here, so callers need no
// handler of their own.
QCoro::Task<> CreatorSettingsPage::runSave(QPointer<CreatorSettingsPage> self,
                                           CreatorSettings settings)
{
    ProviderContainer &container = self->m_container;
    try {
        co_await self->holder().save(std::move(settings));
        // Uses the container rather than the page, so the mine data is dropped even if the user
        // has left meanwhile. It is skipped when saving throws, since nothing was confirmed as
        // changed.
        container.invalidate(mineViewModelProvider);
    } catch (const ApiException &error) {
        if (self)
            self->toast(error.message());
    } catch (...) {
        if (self)
            self->toast(QStringLiteral("保存失败，请稍后重试"));
    }
}

} // namespace orvat
