/*
 * Builds one tab of the benefits page as a list of rows, or as the mall view, which keeps rows of
 * its own. The constructor picks fixed blocks and record sections for the tab; rebuildRows then
 * joins them into rows whose text carries the state they show, and the list asks buildRow for
 * widgets. Changes in providers, sections and the income view meet in scheduleRows, which rebuilds
 * once per turn. User actions run as coroutines that hold the page by QPointer and check it after
 * waiting; writes go through command(), whose cache invalidation brings the new data back along
 * the same path.
 */
#include "companion_benefits_page.h"

#include "app/api/companion/companion_benefit_providers.h"
#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/orvat_paged_list_state.h"
#include "app/components/common/paged_list/provider_paged_list_source.h"
#include "app/components/common/paged_list/row_list_source.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion/companion_text_dialog.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_invite_link.h"
#include "app/stores/companion/companion_installation.h"
#include "app/utils/action_guard.h"
#include "companion_benefit_sections.h"
#include "companion_benefit_widgets.h"
#include "companion_income_view.h"
#include "companion_ledger_row.h"
#include "companion_mall_view.h"
#include "framework/async/spawn.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <functional>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.benefits_page");
// These paths are also the identity of a section: buildItem compares a section's path with them to
// choose the row's look. The constructor and buildItem must therefore use the same constant, query
// string included.
const QString kCampaigns = QStringLiteral("/invitation-campaigns");
const QString kInvitations = QStringLiteral("/invitations");
const QString kAppeals = QStringLiteral("/benefits/appeals");
const QString kCoupons = QStringLiteral("/coupons");
const QString kPointsLedger = QStringLiteral("/benefits/ledger?asset=points");
// Says "submitted" and points to the records, because command() shows it when the request has gone
// through, while the records carry the processing status.
const QString kSubmitted = QStringLiteral("已提交，请以记录中的处理状态为准");
constexpr int kMaxWidth = 720;
// Used twice: as the list's own load distance, and in the scroll handler that asks the last
// section for more.
constexpr int kLoadMoreDistance = 280;

// One shared key for the first campaign page. Reading, listening, invalidating and retrying must
// use an equal query, or they would reach different provider entries.
const CompanionBenefitQuery kFirstCampaigns{kCampaigns, std::nullopt};

// The button comes back without a parent; the layout or panel it is added to takes it over. The
// text doubles as the accessible name, which a caller may replace later, as CampaignRow does.
QPushButton *button(const QString &text, CompanionButtonLook look, const QString &objectName = {})
{
    auto *b = new QPushButton(text);
    b->setAccessibleName(text);
    b->setObjectName(objectName);
    styleCompanionButton(b, look);
    return b;
}

// Gives the list a plain text for a row without building its widgets. Items are described from
// row.item and not from row.text, which leaves rebuildRows free to put a busy marker in an item's
// text.
QString rowText(const CompanionBenefitRow &row)
{
    switch (row.kind) {
    case CompanionBenefitRow::Kind::Item:
        if (!row.item.asset.isEmpty())
            return CompanionLedgerRow::spokenText(row.item);
        // An untitled item with an amount reads as the money, a space and the status. With an
        // amount of zero it falls through to the status alone.
        if (row.item.title.isEmpty() && row.item.amountMinor != 0)
            return companionMoney(row.item.amountMinor) + QLatin1Char(' ') +
                   companionBenefitStatus(row.item.status);
        return row.item.title.isEmpty() ? companionBenefitStatus(row.item.status) : row.item.title;
    case CompanionBenefitRow::Kind::Loading:
        return QStringLiteral("正在加载");
    case CompanionBenefitRow::Kind::More:
        return QStringLiteral("加载更多");
    default:
        // Keeps what stands before the first bar: "a|b" gives "a", and a text without a bar comes
        // back whole.
        return row.text.section(QLatin1Char('|'), 0, 0);
    }
}

// The list's row: it holds what the page builds for the row it shows.
class BenefitRowWidget : public QWidget
{
public:
    using Builder = std::function<QWidget *(const CompanionBenefitRow &)>;
    // Shows `row` in the widgets built before, when it can.
    using Rebinder = std::function<bool(QWidget *shown, const CompanionBenefitRow &row)>;

    BenefitRowWidget(Builder builder, Rebinder rebinder, QWidget *parent)
        : QWidget(parent)
        , m_builder(std::move(builder))
        , m_rebinder(std::move(rebinder))
        , m_column(new QVBoxLayout(this))
    {
        m_column->setContentsMargins(0, 4, 0, 4);
    }

    // Tries the cheapest way first: an equal row keeps its widgets, then the rebinder may update
    // them in place, and otherwise they are built anew. Equality decides whether a change is seen
    // at all, so state that a row shows must be carried in the row itself, which is why
    // rebuildRows stores fingerprints in the text.
    void bind(const CompanionBenefitRow &row)
    {
        if (m_content && m_row == row)
            return;
        if (m_content && m_rebinder && m_rebinder(m_content, row)) {
            m_row = row;
            return;
        }
        m_row = row;
        // On the first bind this deletes null, which does nothing. Later the old widgets die at
        // once and not through the event loop, so a rebuild must not run inside a signal sent by
        // one of them; scheduleRows keeps that distance with its timer.
        delete m_content;
        m_content = m_builder(row);
        m_column->addWidget(m_content);
    }

private:
    Builder m_builder;
    Rebinder m_rebinder;
    QVBoxLayout *m_column;
    // The row last shown. It means something once m_content is set, so bind checks m_content
    // before comparing.
    CompanionBenefitRow m_row;
    // Becomes null if the content is destroyed from elsewhere, and the next bind then builds it
    // again instead of touching a dead widget.
    QPointer<QWidget> m_content;
};

// One campaign of the picker, with "选择此活动".
class CampaignRow : public CompanionPanel
{
public:
    // Creates the labels and the button once; bind changes their texts, so one widget can serve
    // different campaigns as the list reuses it.
    explicit CampaignRow(QWidget *parent)
        : CompanionPanel({}, defaultPadding, parent)
        , m_title(companionBenefitText({}, OrvatTextStyles::bodyLarge))
        , m_reward(companionBenefitText({}, OrvatTextStyles::bodySmall, OrvatColors::secondaryText))
        , m_choose(button(QStringLiteral("选择此活动"), CompanionButtonLook::Filled,
                          QStringLiteral("companion_campaign_choose")))
    {
        addFullWidthChild(m_title);
        addFullWidthChild(m_reward);
        addChild(m_choose);
        // Closes the sheet with the campaign as its result. m_campaign is read at the click, so a
        // reused row returns the campaign it shows now. The result must stay a
        // CompanionBenefitItem, the type pickCampaign casts to.
        QObject::connect(m_choose, &QPushButton::clicked, this,
                         [this] { popOverlay(this, m_campaign); });
    }

    void bind(const CompanionBenefitItem &campaign)
    {
        m_campaign = campaign;
        m_title->setText(campaign.title);
        // Setting a label's text leaves an accessible name set earlier as it was, so both are
        // updated on each bind.
        m_title->setAccessibleName(campaign.title);
        const QString reward =
            QStringLiteral("有效邀请奖励 ") + companionMoney(campaign.rewardMinor);
        m_reward->setText(reward);
        m_reward->setAccessibleName(reward);
        m_choose->setAccessibleName(QStringLiteral("选择此活动：") + campaign.title);
    }

private:
    QLabel *m_title;
    QLabel *m_reward;
    QPushButton *m_choose;
    CompanionBenefitItem m_campaign;
};

// A free coroutine with by-value parameters, so its frame owns what it needs across the wait.
// Callers fix the first arguments with std::bind and leave the key open for execute() to supply. A
// lambda coroutine with captures would lose them once the lambda object was gone.
QCoro::Task<> commandRun(std::shared_ptr<CompanionRepository> repository, CompanionPath path,
                         OrderedJson body, QString key)
{
    co_await repository->command(path, body, key);
}

// The same shape as commandRun, but the reply is decoded by CompanionInvitationCode::fromJson and
// returned, since showCode needs its contents.
QCoro::Task<CompanionInvitationCode> codeRun(std::shared_ptr<CompanionRepository> repository,
                                             OrderedJson body, QString key)
{
    co_return co_await repository->write(QStringLiteral("/invitation-codes"), body,
                                         CompanionInvitationCode::fromJson, key);
}

// The unnamed parameter takes the key that execute() passes to each run function; observing the
// installation has no use for it.
QCoro::Task<CompanionInstallation> installationRun(Preferences preferences,
                                                   std::shared_ptr<Clock> clock, QString)
{
    co_return co_await CompanionInstallation::observe(std::move(preferences), std::move(clock));
}

QCoro::Task<> pushLocation(QPointer<QWidget> page, QString location)
{
    co_await GuardedNavigation::pushGuarded(page, std::move(location));
}

// Takes charge of a dialog that has no owner yet. An empty result is treated as "the dialog was
// not shown", and the dialog is deleted here; otherwise it is left to the overlay that showed it.
QCoro::Task<> showDialog(QPointer<QWidget> context, OrvatAlertDialog *dialog)
{
    // This lambda returns the task of showOrvatDialog and is no coroutine itself, so its captures
    // are not needed once the call has returned.
    GuardedNavigation::Action action = [context, dialog]() -> QCoro::Task<std::any> {
        return showOrvatDialog(context.data(), dialog);
    };
    const auto shown = co_await GuardedNavigation::runGuardedModal(context, std::move(action));
    if (!shown)
        delete dialog;
}

// Ends normally whether the load succeeds or throws, so one failed load does not keep runRefresh
// from waiting for the next.
template <typename T> QCoro::Task<> awaitLoad(SharedTask<T> load)
{
    try {
        co_await load;
    } catch (...) {
        // The view shows its failure.
    }
}

} // namespace

// The order of the steps matters. m_sections must exist before the income view, which takes a
// reference to it, and the body must exist before the scaffold that holds it. rebuildRows comes
// last because it writes to m_source unless there is a mall view.
CompanionBenefitsPage::CompanionBenefitsPage(ProviderContainer &container, const QString &tab,
                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_tab(tab)
    , m_view(viewOf(tab))
    , m_refreshGuard(std::make_unique<ActionGuard>(*container.read(clockProvider)))
{
    setObjectName(QStringLiteral("companion_benefits_page"));
    QList<QWidget *> actions;
    if (m_tab == QLatin1String("mall")) {
        m_refresh = new OrvatIconButton(OrvatGlyph::Refresh, QStringLiteral("刷新商城"));
        connect(m_refresh, &OrvatIconButton::clicked, this,
                [this] { spawn(refreshMall(this), kTag); });
        m_coupons = button(QStringLiteral("我的券"), CompanionButtonLook::Text,
                           QStringLiteral("companion_benefits_coupons"));
        connect(m_coupons, &QPushButton::clicked, this,
                [this] { open(QStringLiteral("coupons")); });
        actions << m_refresh << m_coupons;
    } else {
        m_refresh = new OrvatIconButton(OrvatGlyph::Refresh, QStringLiteral("刷新记录"));
        connect(m_refresh, &OrvatIconButton::clicked, this, &CompanionBenefitsPage::startRefresh);
        actions << m_refresh;
    }
    m_refresh->setObjectName(QStringLiteral("companion_benefits_refresh"));

    m_sections = new CompanionBenefitSections(container, this);
    if (m_view == QLatin1String("income")) {
        // The income view supplies the blocks of its tab and calls back with a resource type and
        // id when the user wants to appeal. The appeal itself stays with the page, which owns the
        // dialog and command flow.
        m_income =
            new CompanionIncomeView(container, *m_sections, this, [this](QString type, QString id) {
                spawn(appeal(this, type, id), kTag);
            });
        m_blocks = m_income->blocks();
        connect(m_income, &CompanionIncomeView::changed, this,
                &CompanionBenefitsPage::scheduleRows);
    } else if (m_view == QLatin1String("invite"))
        m_blocks = {Gift, Headline, Campaign, Steps, Balance, Share, Note, Bind};
    else if (m_view == QLatin1String("records"))
        m_blocks = {RecordsTitle};
    else if (m_view == QLatin1String("coupons"))
        m_tailBlocks = {MallLink};
    else if (m_view == QLatin1String("points")) {
        m_blocks = {PointsBalance, PointsTitle};
        m_tailBlocks = {PointsNote};
    }
    if (m_view == QLatin1String("records")) {
        // Sections appear in the order they are added, so invitations stand above appeals.
        m_sections->add(kInvitations, QStringLiteral("暂无邀请记录"));
        m_sections->add(kAppeals, {});
    } else if (m_view == QLatin1String("coupons")) {
        m_sections->add(kCoupons, QStringLiteral("还没有服务券，可以前往积分商城兑换"));
    } else if (m_view == QLatin1String("points")) {
        m_sections->add(kPointsLedger, QStringLiteral("暂无积分变动记录"));
    }

    // The list keeps the closures made below and may call them late. They hold this guarded
    // pointer instead of a bare page pointer.
    QPointer<CompanionBenefitsPage> self(this);
    QWidget *body = nullptr;
    // The mall is two lists under a header of its own; every other view is one list.
    if (m_view == QLatin1String("mall")) {
        body = buildMall();
    } else {
        auto source = std::make_unique<RowListSource<CompanionBenefitRow>>();
        // The raw pointer is taken before the source moves into the list's state. The state owns
        // the source from then on, so m_source is valid just as long as that state lives.
        m_source = source.get();
        if (m_tab != QLatin1String("mall"))
            m_source->setOnReload([this] { startRefresh(); });
        auto state = std::make_shared<OrvatPagedListState>(std::move(source));
        OrvatWidgetRows<CompanionBenefitRow, BenefitRowWidget> rows{
            .create =
                [self](QWidget *rowParent) {
                    return new BenefitRowWidget(
                        [self](const CompanionBenefitRow &row) -> QWidget * {
                            // The row widget adds whatever it gets to its layout, so an empty
                            // widget stands in when the page is already gone.
                            return self ? self->buildRow(row) : new QWidget;
                        },
                        [self](QWidget *shown, const CompanionBenefitRow &row) {
                            // Updating in place is offered by the income view alone. In the other
                            // views this yields false, and the row builds new widgets for a
                            // changed row.
                            return self && self->m_income && self->m_income->rebind(shown, row);
                        },
                        rowParent);
                },
            .bind = [](BenefitRowWidget &widget,
                       const CompanionBenefitRow &row) { widget.bind(row); },
            .text = rowText,
        };
        m_list = new OrvatPagedList<CompanionBenefitRow>(std::move(state), std::move(rows));
        m_list->setObjectName(QStringLiteral("companion_benefits_list"));
        m_list->setAccessibleName(titleOf(m_tab));
        m_list->setEndOfListShown(false);
        m_list->setClock(container.read(clockProvider).get());
        m_list->setLoadMoreDistance(kLoadMoreDistance);
        // Scrolling feeds the last section, as the end of the list is the end of that section;
        // earlier sections have their own "加载更多" rows. With a maximum of 2000, a value of 1721
        // leaves 279 and loads, while 1720 leaves 280 and does not.
        connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            if (m_sections->count() > 0 &&
                m_list->verticalScrollBar()->maximum() - value < kLoadMoreDistance)
                m_sections->loadMore(m_sections->count() - 1);
        });
        body = m_list;
    }

    m_scaffold = new CompanionScaffold(titleOf(m_tab), body, actions, nullptr,
                                       CompanionErrorBanner::Shown, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    connect(m_sections, &CompanionBenefitSections::changed, this,
            &CompanionBenefitsPage::scheduleRows);
    // Generic, so one handler fits providers with different value types. The value is ignored
    // because rebuildRows reads the current state itself.
    const auto changed = [self](const auto &) {
        if (self)
            self->scheduleRows();
    };
    // A failed load must redraw too, since the campaign and balance blocks show loading, error and
    // data differently.
    const auto failed = [self](std::exception_ptr) {
        if (self)
            self->scheduleRows();
    };
    // A running command disables buttons in several blocks and record rows, so its state is
    // followed in each view. The campaign and account providers are followed just where a block
    // shows them.
    m_subscriptions.push_back(container.listen(companionCommandsProvider, changed));
    if (std::find(m_blocks.begin(), m_blocks.end(), Campaign) != m_blocks.end())
        m_subscriptions.push_back(
            container.listen(companionBenefitItemsProvider(kFirstCampaigns), changed, failed));
    if (std::find(m_blocks.begin(), m_blocks.end(), Balance) != m_blocks.end() ||
        std::find(m_blocks.begin(), m_blocks.end(), PointsBalance) != m_blocks.end())
        m_subscriptions.push_back(container.listen(companionAccountProvider, changed, failed));
    rebuildRows();
}

CompanionBenefitsPage::~CompanionBenefitsPage() = default;

// Maps an unknown tab to the mall. "mall" itself is not in the list and arrives by the same
// fallback, so the result is one of six known names and later comparisons need no further default.
QString CompanionBenefitsPage::viewOf(const QString &tab)
{
    static const QStringList named = {QStringLiteral("invite"), QStringLiteral("income"),
                                      QStringLiteral("points"), QStringLiteral("coupons"),
                                      QStringLiteral("records")};
    return named.contains(tab) ? tab : QStringLiteral("mall");
}

// Goes through viewOf first, so an unknown tab carries the mall's title to match the mall it
// shows.
QString CompanionBenefitsPage::titleOf(const QString &tab)
{
    const QString view = viewOf(tab);
    if (view == QLatin1String("invite"))
        return QStringLiteral("邀请有礼");
    if (view == QLatin1String("income"))
        return QStringLiteral("收入与提现");
    if (view == QLatin1String("points"))
        return QStringLiteral("我的积分");
    if (view == QLatin1String("coupons"))
        return QStringLiteral("我的优惠券");
    if (view == QLatin1String("records"))
        return QStringLiteral("邀请与奖励记录");
    return QStringLiteral("积分商城");
}

QString CompanionBenefitsPage::title() const
{
    return m_scaffold->title();
}

// The user's pick wins; without one, the first item of the first page counts. While that page has
// no value, or is empty, there is no campaign. A pick is a copy that stays until the next pick, so
// refreshing the first page does not change the reward or rules taken from it.
std::optional<CompanionBenefitItem> CompanionBenefitsPage::currentCampaign() const
{
    if (m_selectedCampaign)
        return m_selectedCampaign;
    const auto &first = m_container.read(companionBenefitItemsProvider(kFirstCampaigns));
    if (const auto *page = first.valueOrNull(); page && !page->items.isEmpty())
        return page->items.first();
    return std::nullopt;
}

// Asks the shared command state, so fetching a code, binding and appealing each count, and
// starting one of them disables the buttons of the others.
bool CompanionBenefitsPage::commandRunning() const
{
    return m_container.read(companionCommandsProvider).isLoading();
}

void CompanionBenefitsPage::scheduleRows()
{
    // Several providers change in one turn; the rows follow once.
    if (m_rowsScheduled)
        return;
    m_rowsScheduled = true;
    // The page is the timer's context, so the call is dropped if the page dies first. The flag is
    // cleared before rebuilding, so a change reported during the rebuild schedules another pass
    // instead of being lost.
    QTimer::singleShot(0, this, [this] {
        m_rowsScheduled = false;
        rebuildRows();
    });
}

// Sums up what a block shows as text, and rebuildRows stores it in the row so that a changed block
// differs from the shown one. Whoever makes a block depend on new state must add that state here,
// or the old widgets stay. Blocks with fixed content return an empty text.
QString CompanionBenefitsPage::blockFingerprint(int block) const
{
    if (m_income && m_income->ownsBlock(block))
        return m_income->fingerprint(block);
    // Loading is tested before error, so a value that is being reloaded after a failure reads as
    // "loading".
    const auto stateText = [](const auto &value) {
        if (value.isLoading())
            return QStringLiteral("loading");
        if (value.hasError())
            return QStringLiteral("error:") + companionErrorText(value.error());
        return QStringLiteral("data");
    };
    const QString busy = commandRunning() ? QStringLiteral("busy") : QStringLiteral("idle");
    const auto campaign = currentCampaign();
    // For id "c1", title "A", reward 500 and rules "R" this is "c1:A:500:R". The rules belong to
    // it because the balance block copies them into its rules callback.
    const QString campaignText =
        campaign ? campaign->id + QLatin1Char(':') + campaign->title + QLatin1Char(':') +
                       QString::number(campaign->rewardMinor) + QLatin1Char(':') + campaign->rules
                 : QStringLiteral("none");
    switch (block) {
    case Campaign: {
        const auto &first = m_container.read(companionBenefitItemsProvider(kFirstCampaigns));
        QString text = stateText(first) + QLatin1Char('|') + campaignText;
        // The item count and the presence of a further page decide whether the switch button
        // appears. One item with a next page adds "|1|1"; two items without one add "|2|0".
        if (const auto *page = first.valueOrNull())
            text +=
                QStringLiteral("|%1|%2").arg(page->items.size()).arg(page->nextCursor.has_value());
        return text;
    }
    case Balance: {
        const auto &account = m_container.read(companionAccountProvider);
        QString text = stateText(account) + QLatin1Char('|') + campaignText;
        // Absent values become -1 to differ from a real zero, as buildBalanceBlock shows a missing
        // pending reward differently from an amount. Cash 12300, no pending reward, 40 points and
        // 2 coupons give "|12300|-1|40|2".
        if (const auto *value = account.valueOrNull())
            text += QStringLiteral("|%1|%2|%3|%4")
                        .arg(value->availableCashMinor)
                        .arg(value->pendingInvitationRewardMinor.value_or(-1))
                        .arg(value->availablePoints)
                        .arg(value->availableCouponCount.value_or(-1));
        return text;
    }
    case PointsBalance:
        return pointsFingerprint();
    case Share:
        return busy + QLatin1Char('|') + campaignText;
    case Bind:
        return busy;
    default:
        return {};
    }
}

// Builds the whole list afresh from current state: the leading blocks, then each section with its
// optional head, then the tail blocks. The mall keeps rows of its own, so for it the call is
// passed on and m_source stays untouched.
void CompanionBenefitsPage::rebuildRows()
{
    if (m_mall) {
        m_mall->rebuildRows();
        return;
    }
    std::vector<CompanionBenefitRow> rows;
    const bool hasCampaign = currentCampaign().has_value();
    const auto addBlocks = [&](const std::vector<int> &blocks) {
        for (const int block : blocks) {
            // Sharing needs a campaign to ask a code for, so the block is left out without one.
            if (block == Share && !hasCampaign)
                continue;
            CompanionBenefitRow row;
            // The key depends on the block alone, while its state goes into the text. A block thus
            // keeps its identity when its contents change.
            row.key = QStringLiteral("block-%1").arg(block);
            row.kind = CompanionBenefitRow::Kind::Block;
            row.block = block;
            row.text = blockFingerprint(block);
            rows.push_back(std::move(row));
        }
    };
    addBlocks(m_blocks);
    // Marks where the record rows begin, so the pass over them further down can skip the leading
    // blocks.
    const size_t firstRecord = rows.size();
    for (int section = 0; section < m_sections->count(); ++section) {
        // The income view may place a block of its own above a section. A negative answer means no
        // head, and so does having no income view.
        if (const int head = m_income ? m_income->headOf(section) : -1; head >= 0)
            addBlocks({head});
        m_sections->appendRows(section, rows);
    }
    // Record rows carry buttons that a running command disables.
    const QString busy = commandRunning() ? QStringLiteral("|busy") : QString();
    for (size_t i = firstRecord; i < rows.size(); ++i) {
        // Items alone get the marker. Failed and empty rows show their text to the user, and block
        // rows hold a fingerprint there, so neither may be overwritten.
        if (rows[i].kind == CompanionBenefitRow::Kind::Item)
            rows[i].text = busy;
    }
    addBlocks(m_tailBlocks);
    m_source->setRows(rows);
}

// Picks the builder by kind and wraps the result in a frame. The widgets have no parent at first;
// adding them to a layout gives them one.
QWidget *CompanionBenefitsPage::buildRow(const CompanionBenefitRow &row)
{
    QWidget *content = nullptr;
    switch (row.kind) {
    case CompanionBenefitRow::Kind::Block:
    case CompanionBenefitRow::Kind::Title:
        content = buildBlock(row.block);
        break;
    case CompanionBenefitRow::Kind::Item:
        content = buildItem(row);
        break;
    default:
        content = buildStatus(row);
        break;
    }
    // Rows keep to a readable width in a wide window.
    auto *frame = new QWidget;
    auto *line = new QHBoxLayout(frame);
    line->setContentsMargins(16, 0, 16, 0);
    line->addStretch(0);
    // The content has the stretch factor, so it grows first, up to its maximum, and the two side
    // stretches share what is left. A frame 1000 wide loses 32 to margins, gives 720 to the
    // content and leaves 124 on each side.
    content->setMaximumWidth(kMaxWidth);
    line->addWidget(content, 1);
    line->addStretch(0);
    return frame;
}

// Builds a block from the state at this moment and does not follow it afterwards; a changed
// fingerprint brings a new call. Blocks of the income view are handed over first, because both
// kinds travel as plain ints.
QWidget *CompanionBenefitsPage::buildBlock(int block)
{
    if (m_income && m_income->ownsBlock(block))
        return m_income->buildBlock(block);
    QPointer<CompanionBenefitsPage> self(this);
    switch (block) {
    case Gift:
        return new CompanionGiftIllustration;
    case Headline:
        return companionBenefitText(QStringLiteral("邀请新用户下载，领取奖励"),
                                    OrvatTextStyles::titleLarge, OrvatColors::text,
                                    Qt::AlignCenter);
    case Campaign:
        return buildCampaignBlock();
    case Steps:
        return new CompanionInvitationSteps;
    case Balance:
        return buildBalanceBlock();
    case Share: {
        auto *share = button(QStringLiteral("分享邀请"), CompanionButtonLook::Filled,
                             QStringLiteral("companion_invite_share"));
        share->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
        share->setEnabled(!commandRunning());
        // The campaign is looked up at the click, not when the button was built. If it has
        // vanished by then, the click does nothing.
        connect(share, &QPushButton::clicked, this, [this] {
            if (const auto campaign = currentCampaign())
                spawn(inviteCode(this, *campaign), kTag);
        });
        return share;
    }
    case Note:
        return new CompanionBenefitNote(QStringLiteral(
            "邀请新用户下载并首次打开，按活动规则核验资格。奖励不要求下单，经平台审核与"
            "复核后发放，提交邀请来源不代表已到账。"));
    case Bind: {
        auto *bindButton = button(QStringLiteral("填写邀请来源"), CompanionButtonLook::Text,
                                  QStringLiteral("companion_invite_bind"));
        bindButton->setEnabled(!commandRunning());
        connect(bindButton, &QPushButton::clicked, this, [this] { spawn(bind(this), kTag); });
        // Row content is stretched to the full width, so the box takes the width and the button
        // stays centred at its own size.
        auto *box = new QWidget;
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(bindButton, 0, Qt::AlignHCenter);
        return box;
    }
    case RecordsTitle: {
        auto *title =
            companionBenefitText(QStringLiteral("我的邀请与奖励"), OrvatTextStyles::titleMedium);
        title->setContentsMargins(0, 4, 0, 12);
        return title;
    }
    case PointsBalance:
    case PointsTitle:
    case PointsNote:
        return buildPointsBlock(block);
    case MallLink:
        return companionBenefitLink(QStringLiteral("前往积分商城"), [self] {
            if (self)
                self->open(QStringLiteral("mall"));
        });
    default:
        return new QWidget;
    }
}

// Shows the first campaign page as loading, failed or loaded. The loaded part uses
// currentCampaign() and not the page's first item, because the user may have picked a campaign
// from a later page.
QWidget *CompanionBenefitsPage::buildCampaignBlock()
{
    auto *view = new CompanionAsync;
    view->setObjectName(QStringLiteral("companion_invite_campaign"));
    ProviderContainer *container = &m_container;
    // Invalidating is enough for a retry: the page listens to this provider, and the change leads
    // back to scheduleRows.
    view->setRetry(
        [container] { container->invalidate(companionBenefitItemsProvider(kFirstCampaigns)); });
    const auto &first = m_container.read(companionBenefitItemsProvider(kFirstCampaigns));
    view->setValue(first, [this](const CompanionPage<CompanionBenefitItem> &page) -> QWidget * {
        const auto campaign = currentCampaign();
        if (!campaign)
            return companionBenefitText(
                QStringLiteral("暂无进行中的邀请活动，已有奖励记录仍可查询"),
                OrvatTextStyles::bodySmall, OrvatColors::secondaryText, Qt::AlignCenter);
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        QLabel *reward = companionBenefitText(
            QStringLiteral("每位有效新用户奖励 ") + companionMoney(campaign->rewardMinor),
            OrvatTextStyles::bodyLarge, OrvatColors::brand, Qt::AlignCenter);
        reward->setObjectName(QStringLiteral("companion_invite_reward"));
        column->addWidget(reward);
        // Switching is offered when there is something to switch to: several items, or a further
        // page. A pick made earlier keeps the button too, so the user can change it even if the
        // first page has shrunk to one item.
        if (page.items.size() > 1 || page.nextCursor || m_selectedCampaign) {
            auto *switcher =
                button(campaign->title + QStringLiteral(" · 切换活动"), CompanionButtonLook::Text,
                       QStringLiteral("companion_invite_switch"));
            connect(switcher, &QPushButton::clicked, this,
                    [this] { spawn(pickCampaign(this), kTag); });
            column->addWidget(switcher, 0, Qt::AlignHCenter);
        }
        return box;
    });
    return view;
}

QWidget *CompanionBenefitsPage::buildBalanceBlock()
{
    auto *view = new CompanionAsync;
    view->setObjectName(QStringLiteral("companion_invite_account"));
    ProviderContainer *container = &m_container;
    view->setRetry([container] { container->invalidate(companionAccountProvider); });
    view->setValue(m_container.read(companionAccountProvider),
                   [this](const CompanionAccount &account) -> QWidget * {
                       // A missing pending amount is unknown, not zero, so the text sends the user
                       // to the records instead of showing a sum.
                       const QString pending =
                           account.pendingInvitationRewardMinor
                               ? companionMoney(*account.pendingInvitationRewardMinor)
                               : QStringLiteral("查看记录");
                       // Stays an empty function when there is no campaign. Otherwise title and
                       // rules are copied in, since the campaign read here is a local; the
                       // fingerprint contains them, so new rules bring a new callback.
                       std::function<void()> rules;
                       if (const auto campaign = currentCampaign()) {
                           const QString title = QStringLiteral("活动规则 · ") + campaign->title;
                           const QString text = campaign->rules;
                           rules = [this, title, text] { showRules(title, text); };
                       }
                       return new CompanionInvitationBalance(
                           pending, companionMoney(account.availableCashMinor),
                           [this] { open(QStringLiteral("records")); },
                           [this] { open(QStringLiteral("income")); }, std::move(rules));
                   });
    return view;
}

// The section's origin decides the look of the row: the income view takes its own sections first,
// then coupons, points ledger and appeals are told apart by path. What remains is drawn as an
// invitation.
QWidget *CompanionBenefitsPage::buildItem(const CompanionBenefitRow &row)
{
    if (m_income && m_income->ownsItems(row.section))
        return m_income->buildItem(row);
    const CompanionBenefitItem &item = row.item;
    if (m_sections->path(row.section) == kCoupons)
        return buildCoupon(item, CouponMode::Coupons);
    if (m_sections->path(row.section) == kPointsLedger)
        return buildLedgerRow(item);
    auto *panel = new CompanionPanel;
    if (m_sections->path(row.section) == kAppeals) {
        panel->setObjectName(QStringLiteral("companion_appeal_row"));
        panel->addFullWidthChild(
            companionBenefitText(QStringLiteral("申诉处理进度"), OrvatTextStyles::bodyLarge));
        panel->addFullWidthChild(companionBenefitText(
            companionBenefitStatus(item.status), OrvatTextStyles::labelMedium, OrvatColors::brand));
        panel->addFullWidthChild(companionBenefitText(item.reason, OrvatTextStyles::bodyMedium));
        if (!item.resolution.isEmpty())
            panel->addFullWidthChild(companionBenefitText(
                item.resolution, OrvatTextStyles::bodySmall, OrvatColors::secondaryText));
        return panel;
    }
    panel->setObjectName(QStringLiteral("companion_invitation_row"));
    auto *head = new QWidget;
    auto *line = new QHBoxLayout(head);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(
        companionBenefitText(companionBenefitStatus(item.status), OrvatTextStyles::bodyLarge), 1);
    QLabel *money =
        companionBenefitText(companionMoney(item.rewardMinor), OrvatTextStyles::bodyLarge);
    QFont bold = money->font();
    bold.setBold(true);
    money->setFont(bold);
    // The amount stays on one line, while the status beside it has the stretch and takes the
    // remaining width.
    money->setWordWrap(false);
    line->addWidget(money);
    panel->addFullWidthChild(head);
    if (!item.reason.isEmpty())
        panel->addFullWidthChild(companionBenefitText(item.reason, OrvatTextStyles::bodySmall,
                                                      OrvatColors::secondaryText));
    panel->addFullWidthChild(companionBenefitText(
        companionTime(item.createdAt), OrvatTextStyles::bodySmall, OrvatColors::secondaryText));
    auto *appealButton = button(QStringLiteral("申请核验与申诉"), CompanionButtonLook::Text,
                                QStringLiteral("companion_invitation_appeal"));
    // Copied because item refers into the row passed in, which need not live until the click.
    const QString id = item.id;
    connect(appealButton, &QPushButton::clicked, this,
            [this, id] { spawn(appeal(this, QStringLiteral("invitation"), id), kTag); });
    panel->addChild(appealButton);
    return panel;
}

// Draws the rows that stand for a section's state and not for a record. Buttons capture the
// section number, so a retry or a further page concerns that section and leaves the others alone.
QWidget *CompanionBenefitsPage::buildStatus(const CompanionBenefitRow &row)
{
    const int section = row.section;
    switch (row.kind) {
    case CompanionBenefitRow::Kind::Loading:
        return companionBenefitText(QStringLiteral("正在加载…"), OrvatTextStyles::bodySmall,
                                    OrvatColors::secondaryText, Qt::AlignCenter);
    case CompanionBenefitRow::Kind::Failed: {
        auto *panel = new CompanionPanel;
        panel->addFullWidthChild(companionBenefitText(row.text, OrvatTextStyles::bodyMedium));
        auto *retry = button(QStringLiteral("重新加载"), CompanionButtonLook::Text,
                             QStringLiteral("companion_benefits_retry"));
        connect(retry, &QPushButton::clicked, this,
                [this, section] { m_sections->retry(section); });
        panel->addChild(retry);
        return panel;
    }
    case CompanionBenefitRow::Kind::Empty:
        return companionBenefitText(row.text, OrvatTextStyles::bodySmall,
                                    OrvatColors::secondaryText, Qt::AlignCenter);
    // Reached by the "load more" row, since buildRow sends blocks and items elsewhere and the
    // other states have their own cases.
    default: {
        auto *more = button(QStringLiteral("加载更多"), CompanionButtonLook::Text,
                            QStringLiteral("companion_benefits_more"));
        connect(more, &QPushButton::clicked, this,
                [this, section] { m_sections->loadMore(section); });
        auto *box = new QWidget;
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(more, 0, Qt::AlignHCenter);
        return box;
    }
    }
}

// Pushes a new location instead of changing this page, whose tab is fixed at construction:
// "records" leads to the benefits route with "?tab=records". The name is appended without
// encoding, so pass plain tab names.
void CompanionBenefitsPage::open(const QString &view)
{
    spawn(pushLocation(this, AppRoutes::companionBenefits + QStringLiteral("?tab=") + view), kTag);
}

void CompanionBenefitsPage::showRules(const QString &title, const QString &rules)
{
    auto *dialog = new OrvatAlertDialog(
        title,
        rules.isEmpty() ? QStringLiteral("暂无可展示的规则，请以订单确认前的说明为准。") : rules);
    dialog->addAction(QStringLiteral("知道了"));
    spawn(showDialog(this, dialog), kTag);
}

void CompanionBenefitsPage::startRefresh()
{
    spawn(refreshDetails(), kTag);
}

// The refresh button and the list's reload both come through here and so share one guard. The
// action holds the page weakly, as it may close while the refresh runs.
QCoro::Task<> CompanionBenefitsPage::refreshDetails()
{
    QPointer<CompanionBenefitsPage> self(this);
    ActionGuard::Action action = std::bind(&CompanionBenefitsPage::runRefresh, self);
    co_await m_refreshGuard->run(std::move(action));
}

// Starts the loads first and waits for them afterwards, so they overlap. The page is used just
// before the first wait; after it, the function touches local tasks alone, so closing the page in
// the meantime does no harm.
QCoro::Task<> CompanionBenefitsPage::runRefresh(QPointer<CompanionBenefitsPage> self)
{
    if (!self)
        co_return;
    auto sections = self->m_sections->refresh();
    ProviderContainer &container = self->m_container;
    // A load already under way is joined, not thrown away and started again.
    if (!container.read(companionAccountProvider).isLoading())
        container.invalidate(companionAccountProvider);
    std::optional<SharedTask<CompanionPage<CompanionBenefitItem>>> campaigns;
    if (self->m_view == QLatin1String("invite")) {
        const auto first = companionBenefitItemsProvider(kFirstCampaigns);
        if (!container.read(first).isLoading())
            container.invalidate(first);
        campaigns = container.read(first.future());
    }
    // Read after the invalidation, so this is the task of the new load and not of the one it
    // replaced.
    auto account = container.read(companionAccountProvider.future());
    co_await std::move(sections);
    if (campaigns)
        co_await awaitLoad(*campaigns);
    co_await awaitLoad(account);
}

QCoro::Task<> CompanionBenefitsPage::refreshMall(QPointer<CompanionBenefitsPage> self)
{
    if (!self || !self->m_mall)
        co_return;
    co_await self->m_mall->refreshCurrent();
}

// The common path of writes that answer with no data, used for binding, appeals and cancellations.
// It returns true when the command gave a result and the page still exists; otherwise it ends with
// false and shows no notice of its own.
QCoro::Task<bool> CompanionBenefitsPage::command(QPointer<CompanionBenefitsPage> self,
                                                 QString operation, CompanionPath path,
                                                 OrderedJson body)
{
    if (!self)
        co_return false;
    ProviderContainer *container = &self->m_container;
    // Repository, path and body are copied into the function here, before the wait, so the request
    // does not depend on the page staying open.
    std::function<QCoro::Task<>(QString)> run =
        std::bind(commandRun, container->read(companionRepositoryProvider), path, body,
                  std::placeholders::_1);
    auto pending = container->read(companionCommandsProvider.notifier())
                       .execute(operation, body, std::move(run));
    const auto done = co_await std::move(pending);
    if (!done || !self)
        co_return false;
    self->m_container.invalidate(companionAccountProvider);
    // Passed without a query, so it covers the lists in general and not one page of one list: a
    // write can change a record in a section other than the one it came from.
    self->m_container.invalidate(companionBenefitItemsProvider);
    OrvatSnackBar::show(self, kSubmitted);
    co_return true;
}

// Lets the user pick a campaign in a sheet and keeps the choice for this page. The sheet is built
// inside the guarded action, so there is nothing to delete if the guard does not run it.
QCoro::Task<> CompanionBenefitsPage::pickCampaign(QPointer<CompanionBenefitsPage> self)
{
    if (!self)
        co_return;
    ProviderContainer *container = &self->m_container;
    GuardedNavigation::Action action = [container, self]() -> QCoro::Task<std::any> {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("companion_campaign_picker"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 12, 16, 12);
        auto *header = new QHBoxLayout;
        header->addWidget(
            companionBenefitText(QStringLiteral("选择邀请活动"), OrvatTextStyles::titleMedium), 1);
        auto *close = new OrvatIconButton(OrvatGlyph::Back, QStringLiteral("关闭活动选择"));
        close->setObjectName(QStringLiteral("companion_campaign_close"));
        // Closes with an empty value. The cast after the wait then finds no campaign, and the
        // earlier choice stays.
        QObject::connect(close, &OrvatIconButton::clicked, content,
                         [content] { popOverlay(content, std::any()); });
        header->addWidget(close);
        column->addLayout(header);
        auto state = std::make_shared<OrvatPagedListState>(providerPages(
            *container,
            [](const PageCursor &cursor) {
                return companionBenefitItemsProvider(CompanionBenefitQuery{kCampaigns, cursor});
            },
            cursorPageReader<CompanionPage<CompanionBenefitItem>>(
                [](const CompanionBenefitItem &item) { return item.id; })));
        auto *list = new OrvatPagedList<CompanionBenefitItem>(
            state,
            OrvatWidgetRows<CompanionBenefitItem, CampaignRow>{
                .create = [](QWidget *parent) { return new CampaignRow(parent); },
                .bind = [](CampaignRow &row, const CompanionBenefitItem &item) { row.bind(item); },
                .text = [](const CompanionBenefitItem &item) { return item.title; }});
        list->setObjectName(QStringLiteral("companion_campaign_list"));
        list->setAccessibleName(QStringLiteral("选择邀请活动"));
        list->setEmptyText(QStringLiteral("暂无记录"));
        list->setClock(container->read(clockProvider).get());
        column->addWidget(list, 1);
        auto *sheet = new OrvatBottomSheet(content);
        sheet->setMaxHeightFraction(0.7);
        sheet->setMinimumHeight(0);
        return showOrvatBottomSheet(self.data(), sheet);
    };
    const auto result = co_await GuardedNavigation::runGuardedModal(QPointer<QWidget>(self.data()),
                                                                    std::move(action));
    if (!self || !result)
        co_return;
    // The pointer form of any_cast gives null for an empty or different value instead of throwing.
    if (const auto *campaign = std::any_cast<CompanionBenefitItem>(&*result)) {
        self->m_selectedCampaign = *campaign;
        // Called directly because the pick is a plain member: no provider changes, so nothing else
        // would schedule the rows.
        self->rebuildRows();
    }
}

// The campaign is taken by value, so the code belongs to the one shown at the click even if
// another is picked while the request runs.
QCoro::Task<> CompanionBenefitsPage::inviteCode(QPointer<CompanionBenefitsPage> self,
                                                CompanionBenefitItem campaign)
{
    if (!self)
        co_return;
    OrderedJson body = OrderedJson::object();
    body["campaign_id"] = campaign.id;
    ProviderContainer *container = &self->m_container;
    std::function<QCoro::Task<CompanionInvitationCode>(QString)> run = std::bind(
        codeRun, container->read(companionRepositoryProvider), body, std::placeholders::_1);
    auto pending = container->read(companionCommandsProvider.notifier())
                       .execute(QStringLiteral("invite-code"), body, std::move(run));
    const auto code = co_await std::move(pending);
    if (!code || !self)
        co_return;
    co_await showCode(self, *code);
}

// Builds the dialog around what the reply holds. Without a link both the link label and its copy
// button are left out, and the code can still be copied.
QCoro::Task<> CompanionBenefitsPage::showCode(QPointer<CompanionBenefitsPage> self,
                                              CompanionInvitationCode code)
{
    const std::optional<QString> link = companionInviteLink(code.code);
    auto *dialog = new OrvatAlertDialog;
    dialog->setObjectName(QStringLiteral("companion_invite_dialog"));
    dialog->setTitle(QStringLiteral("分享邀请"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const auto selectable = [](const QString &text, const OrvatTextStyle &style) {
        QLabel *label = companionBenefitText(text, style);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        return label;
    };
    QLabel *codeLabel = selectable(code.code, OrvatTextStyles::titleLarge);
    codeLabel->setObjectName(QStringLiteral("companion_invite_code"));
    column->addWidget(codeLabel);
    if (link) {
        QLabel *linkLabel = selectable(*link, OrvatTextStyles::bodySmall);
        linkLabel->setObjectName(QStringLiteral("companion_invite_link"));
        column->addWidget(linkLabel);
    }
    if (!code.rules.isEmpty())
        column->addWidget(companionBenefitText(code.rules, OrvatTextStyles::bodySmall,
                                               OrvatColors::secondaryText));
    column->addWidget(
        companionBenefitText(QStringLiteral("有效至 ") + companionTime(code.expiresAt),
                             OrvatTextStyles::bodySmall, OrvatColors::secondaryText));
    dialog->setContentWidget(content);

    // Copying leaves the dialog open; only "关闭" closes it. WeChat is not
    // offered: this platform has no WeChat to share to.
    QList<QWidget *> actions;
    if (link) {
        auto *copyLink = button(QStringLiteral("复制邀请链接"), CompanionButtonLook::Text,
                                QStringLiteral("companion_invite_copy_link"));
        const QString linkText = *link;
        // The dialog is the context, so the connection ends with it. The page is checked
        // separately, because copy() needs it to show the notice.
        QObject::connect(copyLink, &QPushButton::clicked, dialog, [self, linkText] {
            if (self)
                self->copy(linkText, QStringLiteral("已复制邀请链接"));
        });
        actions << copyLink;
    }
    auto *copyCode = button(QStringLiteral("复制邀请码"), CompanionButtonLook::Text,
                            QStringLiteral("companion_invite_copy_code"));
    const QString codeText = code.code;
    QObject::connect(copyCode, &QPushButton::clicked, dialog, [self, codeText] {
        if (self)
            self->copy(codeText, QStringLiteral("已复制邀请码"));
    });
    actions << copyCode;
    auto *close = button(QStringLiteral("关闭"), CompanionButtonLook::Text,
                         QStringLiteral("companion_invite_close"));
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    actions << close;
    dialog->setActions(actions);
    // The dialog has no owner at this point, so leaving early must delete it. Past this line
    // showDialog takes over that duty.
    if (!self) {
        delete dialog;
        co_return;
    }
    co_await showDialog(QPointer<QWidget>(self.data()), dialog);
}

void CompanionBenefitsPage::copy(const QString &text, const QString &notice)
{
    QApplication::clipboard()->setText(text);
    OrvatSnackBar::show(this, notice);
}

// Three waits in a row: ask for the code, read the installation, send both. A cancelled question,
// a failed reading or a closed page ends the chain before anything is sent.
QCoro::Task<> CompanionBenefitsPage::bind(QPointer<CompanionBenefitsPage> self)
{
    if (!self)
        co_return;
    auto asking =
        companionTextDialog(self, QStringLiteral("填写邀请来源"), QStringLiteral("邀请码"));
    const std::optional<QString> code = co_await std::move(asking);
    if (!code || !self)
        co_return;
    ProviderContainer *container = &self->m_container;
    std::function<QCoro::Task<CompanionInstallation>(QString)> run =
        std::bind(installationRun, container->read(preferencesProvider),
                  container->read(clockProvider), std::placeholders::_1);
    // Reading the installation runs as a command as well, so the page counts as busy and its
    // buttons are disabled from here on, not just during the request.
    auto reading =
        container->read(companionCommandsProvider.notifier())
            .execute(QStringLiteral("read-installation"), OrderedJson::object(), std::move(run));
    const auto installation = co_await std::move(reading);
    if (!installation || !self)
        co_return;
    // The first-open time goes out in UTC with milliseconds: 08:00:00.000 at UTC+8 is sent as
    // 00:00:00.000Z.
    OrderedJson body = OrderedJson::object();
    body["code"] = *code;
    body["installation_id"] = installation->installationId;
    // The time this installation was first seen, not the time of binding.
    body["first_open_at"] = installation->firstObservedAt.toUTC().toString(Qt::ISODateWithMs);
    co_await command(self, QStringLiteral("/invitations/bind"),
                     CompanionPath(QStringLiteral("/invitations/bind")), body);
}

// Serves invitation rows, which pass "invitation", and the income view, which passes types of its
// own. Without a reason from the dialog nothing is sent.
QCoro::Task<> CompanionBenefitsPage::appeal(QPointer<CompanionBenefitsPage> self,
                                            QString resourceType, QString resourceId)
{
    if (!self)
        co_return;
    auto asking = companionTextDialog(self, QStringLiteral("申请核验与申诉"));
    const std::optional<QString> reason = co_await std::move(asking);
    if (!reason || !self)
        co_return;
    OrderedJson body = OrderedJson::object();
    body["resource_type"] = resourceType;
    body["resource_id"] = resourceId;
    body["reason"] = *reason;
    co_await command(self, kAppeals, CompanionPath(kAppeals), body);
}

// Gives one guard per key, made on first use; looking up a new key creates an empty slot that is
// filled here. The guard sits behind a pointer, so the returned reference stays good when more
// keys are added.
ActionGuard &CompanionBenefitsPage::actionGuard(const QString &key)
{
    auto &guard = m_actionGuards[key];
    if (!guard)
        guard = std::make_unique<ActionGuard>(*m_container.read(clockProvider));
    return *guard;
}

QCoro::Task<> CompanionBenefitsPage::cancelRedemption(QPointer<CompanionBenefitsPage> self,
                                                      CompanionBenefitItem coupon)
{
    if (!self)
        co_return;
    ActionGuard::Action action =
        std::bind(&CompanionBenefitsPage::confirmCancellation, self, coupon);
    // The coupon id is part of the key, so each coupon has its own guard: "_cancelRedemption:42"
    // does not hold up coupon 43.
    co_await self->actionGuard(QStringLiteral("_cancelRedemption:") + coupon.id)
        .run(std::move(action));
}

QCoro::Task<> CompanionBenefitsPage::confirmCancellation(QPointer<CompanionBenefitsPage> self,
                                                         CompanionBenefitItem coupon)
{
    auto *dialog = new OrvatAlertDialog(
        QStringLiteral("撤销本次兑换？"),
        QStringLiteral("仅未使用且符合规则的服务券可撤销。处理成功后，%1积分按规则退回。")
            .arg(coupon.pointsCost));
    // The values given to the two buttons are what confirmThenPost reads back, so they must stay
    // bool.
    dialog->addAction(QStringLiteral("保留服务券"), false);
    dialog->addAction(QStringLiteral("确认撤销"), true);
    // Passes the version of the coupon as it was when the user asked, which becomes
    // expected_version in the request.
    co_await confirmThenPost(self, dialog, kCoupons, coupon.id,
                             QStringLiteral("/redemption-cancellations"), coupon.version);
}

// Shows a yes-or-no dialog and posts an action on one record after a yes. It takes over the
// dialog, so each way out before the dialog is shown has to delete it.
QCoro::Task<> CompanionBenefitsPage::confirmThenPost(QPointer<CompanionBenefitsPage> self,
                                                     OrvatAlertDialog *dialog, QString collection,
                                                     QString id, QString action, qint64 version)
{
    if (!self) {
        delete dialog;
        co_return;
    }
    QPointer<QWidget> context(self.data());
    GuardedNavigation::Action show = [context, dialog]() -> QCoro::Task<std::any> {
        return showOrvatDialog(context.data(), dialog);
    };
    const auto answer = co_await GuardedNavigation::runGuardedModal(context, std::move(show));
    if (!answer) {
        delete dialog;
        co_return;
    }
    // A dialog closed without one of its buttons may leave no bool, and the cast then gives null.
    // That counts as a no, the same as an explicit false.
    const bool *confirmed = std::any_cast<bool>(&*answer);
    if (!self || !confirmed || !*confirmed)
        co_return;
    OrderedJson body = OrderedJson::object();
    body["expected_version"] = version;
    // The id is one encoded segment: a server-supplied "/" or ".." cannot
    // send this write elsewhere.
    CompanionPath path(collection);
    path.id(id).then(action);
    // The joined text names the command, while the request itself goes to path. For coupon "42"
    // both read "/coupons/42/redemption-cancellations"; they differ when the id holds characters
    // that path encodes.
    co_await command(self, collection + QLatin1Char('/') + id + action, path, body);
}

} // namespace orvat
