/*
 * Lays a points balance over two tabs of paged lists and keeps both in step with the providers.
 * The constructor builds the header, then the tabs, then listens to the account provider, whose
 * changes redraw the balance. Each tab's list is made by buildList(), which stores the list and
 * its paging state under the tab's index for refreshCurrent() and rebuildRows(). Row contents come
 * from the page's hooks, wrapped in a MallRow that replaces its content when the record changes.
 * Refreshing a list also reads the account again, so balance and records move together.
 */
#include "companion_mall_view.h"

#include "app/api/companion/companion_benefit_providers.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/orvat_paged_list_state.h"
#include "app/components/common/paged_list/provider_paged_list_source.h"
#include "app/components/common/tabs/orvat_header_tab_view.h"
#include "app/components/common/tabs/orvat_sliding_tab_strip.h"
#include "app/components/companion/companion_async.h"
#include "app/core/platform/platform_providers.h"
#include "companion_points_hero.h"

#include <QBoxLayout>

namespace orvat {

namespace {

const QStringList kTabLabels = {QStringLiteral("服务券"), QStringLiteral("兑换记录")};
constexpr int kMaxWidth = 720;

// Keeps `content` to a readable width, centred, in a wide window.
QWidget *readable(QWidget *content, const QMargins &margins = {})
{
    // The content takes all the stretch until it reaches kMaxWidth, and the two spacers share what
    // is left. A 1000 pixel frame without margins leaves 280, so 140 on each side.
    auto *frame = new QWidget;
    auto *line = new QHBoxLayout(frame);
    line->setContentsMargins(margins);
    line->addStretch(0);
    content->setMaximumWidth(kMaxWidth);
    line->addWidget(content, 1);
    line->addStretch(0);
    return frame;
}

// A row of a mall list: what the page builds for the record it shows.
class MallRow : public QWidget
{
public:
    using Builder = std::function<QWidget *(const CompanionBenefitItem &)>;

    MallRow(Builder builder, QWidget *parent)
        : QWidget(parent)
        , m_builder(std::move(builder))
        , m_column(new QVBoxLayout(this))
    {
        m_column->setContentsMargins(16, 6, 16, 6);
        m_column->setAlignment(Qt::AlignHCenter);
    }

    void bind(const CompanionBenefitItem &item)
    {
        // Binding the same record again keeps the built content. The command state is not part of
        // this comparison, which is why rebuildRows() calls rebuild() directly.
        if (m_content && m_item == item)
            return;
        m_item = item;
        rebuild();
    }

    void rebuild()
    {
        // Deleting the old content also takes it out of the column, so the row holds one widget at
        // a time. On the first call there is nothing to delete. The builder must return a widget,
        // since the result is used at once.
        delete m_content;
        m_content = m_builder(m_item);
        m_content->setMaximumWidth(kMaxWidth);
        m_column->addWidget(m_content);
    }

private:
    Builder m_builder;
    QVBoxLayout *m_column;
    CompanionBenefitItem m_item;
    QPointer<QWidget> m_content;
};

QCoro::Task<> rereadAccount(ProviderContainer *container)
{
    // Invalidating comes first, so that the read below waits for a fresh account and not the one
    // already held. A failure is caught here so that it does not fail the list refresh that runs
    // this.
    container->invalidate(companionAccountProvider);
    try {
        co_await container->read(companionAccountProvider.future());
    } catch (...) {
        // The header shows the failure with its retry.
    }
}

} // namespace

const QString CompanionMallView::itemsPath = QStringLiteral("/mall/items");
const QString CompanionMallView::redemptionsPath = QStringLiteral("/coupons");

void showCompanionPointsBalance(CompanionAsync *view, const AsyncValue<CompanionAccount> &account,
                                std::function<void()> details)
{
    // The hero takes its figures in its constructor, so a new account value is shown by building
    // another one. An empty `details` is passed on as it is, and the hero then has no button.
    view->setValue(
        account,
        [details](const CompanionAccount &value) -> QWidget * {
            return new CompanionPointsHero(value.availablePoints, value.frozenPoints,
                                           value.pointsDebt, details);
        },
        CompanionReload::KeepShown);
}

CompanionMallView::CompanionMallView(ProviderContainer &container, Hooks hooks, int index,
                                     QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_hooks(std::move(hooks))
    , m_balance(new CompanionAsync)
{
    setObjectName(QStringLiteral("companion_mall_view"));
    ProviderContainer *c = &container;
    m_balance->setObjectName(QStringLiteral("companion_points_balance"));
    // Retry only invalidates; the subscription made below brings the new state to the header.
    m_balance->setRetry([c] { c->invalidate(companionAccountProvider); });
    QWidget *header = readable(m_balance, QMargins(16, 12, 16, 8));

    // The tab view calls back for a list when it needs one. All members are initialised before
    // this body runs, so buildList() may store into m_states and m_lists even during construction.
    m_tabs = new OrvatHeaderTabView(
        header, kTabLabels, [this](int tab) { return buildList(tab); }, index);
    m_tabs->setObjectName(QStringLiteral("companion_mall_tabs"));
    m_tabs->tabStrip()->setSizing(OrvatTabSizing::Expanded);
    m_tabs->setClock(container.read(clockProvider).get());
    connect(m_tabs, &OrvatHeaderTabView::currentChanged, this,
            [this](int tab, OrvatTabChange) { emit currentChanged(tab); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);

    QPointer<CompanionMallView> self(this);
    // Reads the provider itself instead of using what the callback was given, so values and errors
    // take one path. The guarded pointer makes a late call do nothing once the view is gone.
    const auto showAccount = [self] {
        if (self)
            showCompanionPointsBalance(self->m_balance,
                                       self->m_container.read(companionAccountProvider),
                                       self->m_hooks.details);
    };
    m_subscriptions.push_back(container.listen(
        companionAccountProvider, [showAccount](const auto &) { showAccount(); },
        [showAccount](std::exception_ptr) { showAccount(); }));
    // Shows the state the account is in now, without waiting for its first change.
    showAccount();
}

CompanionMallView::~CompanionMallView() = default;

int CompanionMallView::currentIndex() const
{
    return m_tabs->currentIndex();
}

OrvatPagedList<CompanionBenefitItem> *CompanionMallView::list(int tab) const
{
    // The index is checked because callers pass a plain int and the array has two places. The
    // guarded pointer also gives null after a list was destroyed.
    return tab == Items || tab == Redemptions ? m_lists[size_t(tab)].data() : nullptr;
}

QWidget *CompanionMallView::buildList(int tab)
{
    const QString path = tab == Items ? itemsPath : redemptionsPath;
    ProviderContainer *container = &m_container;
    // Each page is its own provider, keyed by the path and the cursor. The path is captured by
    // value because the state asks for pages long after this method returned. Records are told
    // apart by their id.
    auto state = std::make_shared<OrvatPagedListState>(providerPages(
        m_container,
        [path](const PageCursor &cursor) {
            return companionBenefitItemsProvider(CompanionBenefitQuery{path, cursor});
        },
        cursorPageReader<CompanionPage<CompanionBenefitItem>>(
            [](const CompanionBenefitItem &item) { return item.id; })));
    state->setOnRefresh([container] { return rereadAccount(container); });
    QPointer<CompanionMallView> self(this);
    const Tab which = Tab(tab);
    // Falls back to an empty widget when the view is gone or has no row hook, so
    // MallRow::rebuild() still gets something to lay out.
    MallRow::Builder builder = [self, which](const CompanionBenefitItem &item) -> QWidget * {
        return self && self->m_hooks.row ? self->m_hooks.row(item, which) : new QWidget;
    };
    auto *list = new OrvatPagedList<CompanionBenefitItem>(
        state, OrvatWidgetRows<CompanionBenefitItem, MallRow>{
                   .create = [builder](QWidget *parent) { return new MallRow(builder, parent); },
                   .bind = [](MallRow &row, const CompanionBenefitItem &item) { row.bind(item); },
                   .text = [](const CompanionBenefitItem &item) { return item.title; }});
    list->setObjectName(tab == Items ? QStringLiteral("companion_mall_items")
                                     : QStringLiteral("companion_mall_redemptions"));
    list->setAccessibleName(kTabLabels.value(tab));
    list->setEmptyText(tab == Items ? QStringLiteral("暂无可兑换服务券，稍后再来看看")
                                    : QStringLiteral("还没有兑换记录"));
    list->setEndOfListShown(false);
    list->setClock(m_container.read(clockProvider).get());
    list->setInsets(QMargins(0, 4, 0, 16));
    if (m_hooks.footer)
        list->setFooterWidget(readable(m_hooks.footer()));
    // The state is moved only now, after the list took its own share of it above.
    m_states[size_t(tab)] = std::move(state);
    m_lists[size_t(tab)] = list;
    return list;
}

QCoro::Task<> CompanionMallView::refreshCurrent()
{
    const int tab = currentIndex();
    if (tab != Items && tab != Redemptions)
        co_return;
    // A local share keeps the state alive while the refresh is suspended, even if the view is
    // destroyed meanwhile; nothing after the wait touches the view. It is null for a tab whose
    // list was not built, and then there is nothing to reload.
    std::shared_ptr<OrvatPagedListState> state = m_states[size_t(tab)];
    if (state)
        co_await state->refresh();
}

void CompanionMallView::rebuildRows()
{
    for (const auto &list : m_lists) {
        if (!list)
            continue;
        for (QWidget *widget : list->rowWidgets()) {
            // MallRow has no Q_OBJECT, so qobject_cast cannot be used. Widgets that are not mall
            // rows are passed over.
            if (auto *row = dynamic_cast<MallRow *>(widget))
                row->rebuild();
        }
    }
}

} // namespace orvat
