/*
 * Runs the page a service provider works from, showing one of two bodies according to the
 * profile's status: a panel over two order tabs once it is "approved", otherwise a status panel
 * with links and, where applying is possible, a form. State flows one way: update() watches the
 * command state, the profile and the dashboard, and build() turns a profile value into a body.
 * User actions go the other way, through coroutines that send a command or open a route and then
 * invalidate providers, so that the watched values load again. The tab, date, expanded flag and
 * form texts live in the page, so they outlast a rebuilt body.
 */
#include "companion_provider_page.h"

#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_provider_state.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/pickers/orvat_date_picker.h"
#include "app/components/common/tabs/orvat_header_tab_view.h"
#include "app/components/common/tabs/orvat_sliding_tab_strip.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_provider_display.h"
#include "app/utils/action_guard.h"
#include "companion_provider_parts.h"
#include "companion_provider_request_card.h"
#include "companion_provider_widgets.h"
#include "framework/async/spawn.h"
#include "framework/state/provider_container.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.provider_page");
// The order is fixed by tabKey() and buildTab(): index 0 is the list of requests that can be
// taken, index 1 the provider's own orders.
const QStringList kTabLabels{QStringLiteral("可接需求"), QStringLiteral("我的订单")};
const QString kIncome = AppRoutes::companionBenefits + QStringLiteral("?tab=income");

QString tabKey(int tab)
{
    return tab == 0 ? QString(kCompanionProviderAvailableTab) : QString(kCompanionProviderOwnTab);
}

QCoro::Task<CompanionProvider> awaitProfile(ProviderContainer *container)
{
    co_return co_await container->read(companionProviderProfileProvider.future());
}

QCoro::Task<Json> awaitDashboard(ProviderContainer *container)
{
    co_return co_await container->read(companionProviderDashboardProvider.future());
}

// The parameters are taken by value because a coroutine copies them into its frame: path, body and
// key stay valid while the request is suspended, and the shared pointer keeps the repository alive
// until it ends.
QCoro::Task<> commandRun(std::shared_ptr<CompanionRepository> repository, QString path,
                         OrderedJson body, QString key)
{
    co_await repository->command(CompanionPath(path), body, key);
}

// The result has two layers. An empty any means the context was gone before the picker opened.
// Otherwise the any holds an optional date, which is itself empty when the picker returned none,
// so a caller has to test both.
QCoro::Task<std::any> pickDateModal(QPointer<QWidget> context, QDate initial, QDate first,
                                    QDate last)
{
    if (!context)
        co_return std::any();
    const std::optional<QDate> picked =
        co_await showOrvatDatePicker(context.data(), initial, first, last);
    co_return std::any(picked);
}

// A tool card: a title over a line, one button.
QPushButton *toolCard(const QString &title, const QString &line, const QString &name)
{
    auto *button = new QPushButton(title + QLatin1Char('\n') + line);
    button->setObjectName(name);
    button->setAccessibleName(title);
    button->setAccessibleDescription(line);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(64);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { text-align: left; border: 1px solid #EBEAE6; border-radius: 14px;"
        " background: #FFFFFF; color: #1C1F1B; font-size: 14px; padding: 10px 14px; }"
        "QPushButton:focus { border: 2px solid #1E5E44; }"));
    return button;
}

} // namespace

// The approved layout: the profile panel over the two tabs.
class CompanionProviderPage::ApprovedBody : public QWidget
{
public:
    ApprovedBody(CompanionProviderProfilePanel *panel, OrvatHeaderTabView *tabs)
        : m_panel(panel)
        , m_tabs(tabs)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Only the tabs are laid out here. The panel was already handed to the tab view as its
        // header in build(), and this class just keeps a pointer for access.
        layout->addWidget(tabs);
    }

    CompanionProviderProfilePanel *panel() const { return m_panel; }
    OrvatHeaderTabView *tabs() const { return m_tabs; }

private:
    CompanionProviderProfilePanel *m_panel;
    OrvatHeaderTabView *m_tabs;
};

// Before approval: the status, the form while one may apply, the links.
class CompanionProviderPage::PendingBody : public OrvatPullRefreshArea
{
public:
    PendingBody(std::shared_ptr<Clock> clock, CompanionProviderApplicationForm *form)
        : OrvatPullRefreshArea(std::move(clock))
        , m_form(form)
    {}

    // Null when the profile's status does not allow an application, since build() then creates no
    // form.
    CompanionProviderApplicationForm *form() const { return m_form; }

private:
    CompanionProviderApplicationForm *m_form;
};

CompanionProviderPage::CompanionProviderPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(this, [this] { update(); })
    , m_refreshGuard(std::make_unique<ActionGuard>(*container.read(clockProvider)))
    , m_openGuard(std::make_unique<ActionGuard>(*container.read(clockProvider)))
{
    setObjectName(QStringLiteral("companion_provider_page"));
    m_watcher.useContainer(container);
    m_refresh = companionProviderRefreshButton(QStringLiteral("刷新工作台"),
                                               QStringLiteral("companion-provider-refresh"));
    connect(m_refresh, &OrvatIconButton::clicked, this, [this] { spawn(refresh(), kTag); });
    m_view = new CompanionAsync;
    m_view->setObjectName(QStringLiteral("companion-provider-profile"));
    // The retry reloads the profile alone, as that is the value this view displays. The dashboard
    // has its own reload callback in the panel.
    m_view->setRetry([this] { m_container.invalidate(companionProviderProfileProvider); });
    m_scaffold = new CompanionScaffold(QStringLiteral("接单工作台"), m_view, {m_refresh});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
    // The first pass comes last because update() dereferences m_view, which has to exist by then.
    m_watcher.updateNow();
}

CompanionProviderPage::~CompanionProviderPage() = default;

OrvatHeaderTabView *CompanionProviderPage::tabs() const
{
    return m_approved ? m_approved->tabs() : nullptr;
}

CompanionProviderProfilePanel *CompanionProviderPage::profilePanel() const
{
    return m_approved ? m_approved->panel() : nullptr;
}

int CompanionProviderPage::selectedTab() const
{
    // Before approval there is no tab view, so the remembered index answers instead. The same
    // index selects the starting tab when the view is built.
    return tabs() ? tabs()->currentIndex() : m_tab;
}

OrvatPagedListView *CompanionProviderPage::list(int tab) const
{
    // An index outside 0 to tabCount - 1 gives null instead of reading past the array, and so does
    // a tab whose list is not built or has been destroyed.
    return tab >= 0 && tab < tabCount ? m_lists[size_t(tab)].data() : nullptr;
}

CompanionProviderApplicationForm *CompanionProviderPage::applicationForm() const
{
    return m_pending ? m_pending->form() : nullptr;
}

void CompanionProviderPage::update()
{
    // Read before setValue(), because build() may run from there and passes m_busy on to the new
    // panel or form.
    m_busy = m_watcher.watch(companionCommandsProvider).isLoading();
    const AsyncValue<CompanionProvider> profile = m_watcher.watch(companionProviderProfileProvider);
    // The callback receives the widget now shown. Returning that same widget keeps it in place,
    // while returning another one replaces it, which is how build() chooses between updating and
    // rebuilding.
    m_view->setValue(
        profile,
        [this](const CompanionProvider &value, QWidget *shown) { return build(value, shown); },
        CompanionReload::KeepShown);
    // Checked after setValue(), which may have switched bodies, so the dashboard is watched only
    // while an approved body is there to show it.
    if (m_approved) {
        m_approved->panel()->setDashboard(m_watcher.watch(companionProviderDashboardProvider));
        m_approved->panel()->setBusy(m_busy);
    }
    if (auto *form = applicationForm())
        form->setBusy(m_busy);
    // Ends the pull indicator as soon as the profile has settled, with a value or an error.
    // runRefresh() clears it too, for a refresh that ends without another pass here.
    if (m_pending && !profile.isLoading())
        m_pending->setRefreshing(false);
}

QWidget *CompanionProviderPage::build(const CompanionProvider &profile, QWidget *shown)
{
    if (profile.status == QLatin1String("approved")) {
        // While the provider stays approved, a new profile only updates the panel. The tab view
        // survives, and with it the pages already loaded, the selected tab and the scroll
        // position.
        if (m_approved && shown == m_approved) {
            m_approved->panel()->setProfile(profile);
            return shown;
        }
        // The callbacks hold a QPointer, which turns null when the page is destroyed, so a late
        // call from the panel does nothing.
        QPointer<CompanionProviderPage> self(this);
        auto *panel = new CompanionProviderProfilePanel(
            [self](bool accepting) {
                if (self)
                    self->setAccepting(accepting);
            },
            [self](const QString &location) {
                if (self)
                    self->open(location);
            },
            [self] {
                if (self)
                    self->m_container.invalidate(companionProviderDashboardProvider);
            });
        panel->setProfile(profile);
        panel->setBusy(m_busy);
        // Cleared before the tab view is created, because buildTab() and tabHeader() fill these
        // again. Clearing them afterwards could drop the entries of a tab built during
        // construction.
        m_states = {};
        m_lists = {};
        m_qualificationDetails.clear();
        m_dateButtons.clear();
        auto *tabs = new OrvatHeaderTabView(
            panel, kTabLabels, [this](int index) { return buildTab(index); }, m_tab);
        tabs->setObjectName(QStringLiteral("companion-provider-tabs"));
        tabs->tabStrip()->setSizing(OrvatTabSizing::Expanded);
        // The view gets a plain pointer here and takes no share in the clock's ownership.
        tabs->setClock(m_container.read(clockProvider).get());
        connect(tabs, &OrvatHeaderTabView::currentChanged, this,
                [this](int index) { m_tab = index; });
        // The page has one body at a time: setting one pointer goes with clearing the other, so
        // applicationForm() and profilePanel() never both answer.
        m_pending = nullptr;
        m_approved = new ApprovedBody(panel, tabs);
        // The counts are watched from now on.
        QMetaObject::invokeMethod(
            this, [this] { m_watcher.updateNow(); }, Qt::QueuedConnection);
        return m_approved;
    }

    // Any status other than "approved" ends up here, and also an approval that has been taken
    // back. The tab states are dropped so that refresh() finds no list to reload. Unlike the
    // approved body, this one is built anew on each call.
    m_approved = nullptr;
    m_states = {};
    m_lists = {};
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 24);
    layout->setSpacing(12);
    layout->addWidget(companionProviderStatusPanel(profile));
    // Stays null for a status that may not apply. PendingBody accepts that, and
    // submitApplication() and update() test for it.
    CompanionProviderApplicationForm *form = nullptr;
    if (companionProviderMayApply(profile.status)) {
        QPointer<CompanionProviderPage> self(this);
        // The form starts from the texts in m_formTexts and reports each edit back to them. Since
        // this body is rebuilt with every new profile value, that copy is what keeps the typed
        // text from being lost.
        form = new CompanionProviderApplicationForm(
            m_formTexts,
            [self](int field, const QString &text) {
                if (self)
                    self->m_formTexts[size_t(field)] = text;
            },
            [self] {
                if (self)
                    self->submitApplication();
            });
        form->setBusy(m_busy);
        layout->addWidget(form);
    }
    auto *history =
        new MineSectionCard({companionProviderLinkRow(this, QStringLiteral("历史服务订单"),
                                                      AppRoutes::companionBookings +
                                                          QStringLiteral("?scope=provider"))},
                            {QMargins(0, 4, 0, 4)});
    layout->addWidget(history);
    auto *links = new MineSectionCard(
        {companionProviderLinkRow(this, QStringLiteral("我的历史服务段"),
                                  AppRoutes::companionProviderHistory),
         new MineCardDivider,
         companionProviderLinkRow(this, QStringLiteral("服务收入与明细"), kIncome),
         new MineCardDivider,
         companionProviderLinkRow(this, QStringLiteral("联系平台客服"), AppRoutes::mineHelp)},
        {QMargins(0, 4, 0, 4)});
    layout->addWidget(links);
    layout->addStretch(1);

    auto *area = new PendingBody(m_container.read(clockProvider), form);
    area->setObjectName(QStringLiteral("companion-provider-pending"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(column);
    QPointer<CompanionProviderPage> self(this);
    // The area is looked up again through the page instead of being captured, as a newer body may
    // have taken its place by the time this runs.
    area->onRefresh = [self] {
        if (!self)
            return;
        if (self->m_pending)
            self->m_pending->setRefreshing(true);
        spawn(self->refresh(), kTag);
    };
    m_pending = area;
    return area;
}

QWidget *CompanionProviderPage::buildTab(int tab)
{
    const QString key = tabKey(tab);
    // Copied into the page callback below, so a list keeps the date it was created with. A change
    // of m_date reaches the lists only when rebuildTabs() creates new ones.
    const std::optional<QDate> date = m_date;
    auto state = std::make_shared<OrvatPagedListState>(providerPages(
        m_container,
        [key, date](const PageCursor &cursor) {
            // Each page is identified by cursor, date and tab key together, so the two tabs and
            // different dates do not share entries, even at the same cursor.
            return companionProviderOrdersProvider(CompanionProviderOrdersQuery{cursor, date, key});
        },
        cursorPageReader<CompanionBookingPage>(
            [](const CompanionBooking &booking) { return booking.id; })));
    const bool available = tab == 0;
    QPointer<CompanionProviderPage> self(this);
    // One handler serves both a tap on the card and the list's own item activation, so both lead
    // to the same destination. The flag is captured because the destination also depends on the
    // tab.
    auto tap = [self, available](const CompanionBooking &booking) {
        if (self)
            self->open(companionProviderDestination(booking, available));
    };
    auto *view = new OrvatPagedList<CompanionBooking>(
        state, OrvatWidgetRows<CompanionBooking, CompanionProviderRequestCard>{
                   .create =
                       [available, tap](QWidget *parent) {
                           // A card is created without a booking and receives it in bind, so
                           // whatever differs between bookings has to go through setBooking().
                           auto *card = new CompanionProviderRequestCard(available, tap, parent);
                           card->setContentsMargins(16, 6, 16, 6);
                           return card;
                       },
                   .bind = [](CompanionProviderRequestCard &card,
                              const CompanionBooking &booking) { card.setBooking(booking); },
                   .text =
                       [](const CompanionBooking &booking) {
                           // The row as one line of text: title, date and status joined by commas.
                           // With an empty title it starts with "服务订单", so the text never begins
                           // with a bare comma.
                           return (booking.productTitle.isEmpty() ? QStringLiteral("服务订单")
                                                                  : booking.productTitle) +
                                  QStringLiteral("，") + companionServiceDate(booking.startAt) +
                                  QStringLiteral("，") + booking.statusLabel();
                       }});
    view->setObjectName(QStringLiteral("companion-provider-list-") + key);
    view->setAccessibleName(kTabLabels.value(tab));
    view->setEmptyText(available ? QStringLiteral("当前日期暂无可接预约")
                                 : QStringLiteral("当前日期暂无服务订单"));
    view->setClock(m_container.read(clockProvider).get());
    view->setInsets(QMargins(0, 4, 0, 16));
    view->setHeaderWidget(tabHeader(tab));
    view->onItemActivated([tap](const CompanionBooking &booking) { tap(booking); });
    // The list got its own copy of the shared pointer above. The page keeps this one so that
    // runRefresh() can reload the selected tab without going through the widget.
    m_states[size_t(tab)] = std::move(state);
    m_lists[size_t(tab)] = view;
    return view;
}

// Builds the part above a tab's rows. It is called once per tab, so there can be two copies of the
// qualification details and the date button, and the page collects both in lists to reach them
// later.
QWidget *CompanionProviderPage::tabHeader(int tab)
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("companion-provider-tab-header"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(16, 12, 16, 4);
    column->setSpacing(12);

    auto *tools = new QHBoxLayout;
    tools->setSpacing(12);
    QPushButton *calendar = toolCard(QStringLiteral("我的排期"), QStringLiteral("设置可接时段"),
                                     QStringLiteral("companion-provider-tool-calendar"));
    QPushButton *income = toolCard(QStringLiteral("服务收入"), QStringLiteral("查看收益明细"),
                                   QStringLiteral("companion-provider-tool-income"));
    connect(calendar, &QPushButton::clicked, this,
            [this] { open(AppRoutes::companionProviderCalendar); });
    connect(income, &QPushButton::clicked, this, [this] { open(kIncome); });
    tools->addWidget(calendar, 1);
    tools->addWidget(income, 1);
    column->addLayout(tools);

    // "人员资料与资格" opens and closes its details in place.
    const AsyncValue<CompanionProvider> profileValue =
        m_container.read(companionProviderProfileProvider);
    const CompanionProvider *profile = profileValue.valueOrNull();
    auto *details = new QWidget;
    details->setObjectName(QStringLiteral("companion-provider-qualification"));
    auto *detailColumn = new QVBoxLayout(details);
    detailColumn->setContentsMargins(18, 0, 16, 10);
    detailColumn->setSpacing(4);
    if (profile && !profile->introduction.isEmpty())
        detailColumn->addWidget(
            companionProviderText(profile->introduction, OrvatTextStyles::bodySmall));
    // Permanent qualification takes precedence over an end date. With neither, no validity line is
    // added and only the general note below appears.
    if (profile && profile->permanentQualification())
        detailColumn->addWidget(
            companionProviderText(QStringLiteral("接单资格长期有效"), OrvatTextStyles::bodySmall));
    else if (profile && profile->validUntil)
        detailColumn->addWidget(companionProviderText(QStringLiteral("资格有效至 ") +
                                                          companionTime(profile->validUntil),
                                                      OrvatTextStyles::bodySmall));
    detailColumn->addWidget(companionProviderText(
        QStringLiteral("接单资格由平台审核。资格暂停后，仍可查看历史服务订单。"),
        OrvatTextStyles::bodySmall));
    // Taken from the page, so a tab built after the section was opened on the other one starts out
    // open as well.
    details->setVisible(m_expanded);
    m_qualificationDetails.append(details);

    MineSettingRowOptions toggle;
    toggle.value = m_expanded ? QStringLiteral("收起") : QStringLiteral("展开");
    toggle.showChevron = false;
    QPointer<CompanionProviderPage> self(this);
    toggle.onTap = [self] {
        // The flag is read at the time of the tap, not captured, because the other tab's row can
        // have changed it in the meantime.
        if (self)
            self->setQualificationExpanded(!self->m_expanded);
    };
    auto *qualification = new MineSettingRow(QStringLiteral("人员资料与资格"), toggle);
    qualification->setObjectName(QStringLiteral("companion-provider-qualification-row"));
    // Marks the one row whose value switches between "展开" and "收起", so that
    // setQualificationExpanded() can tell it from the other rows in the same card.
    qualification->setProperty("companionQualificationToggle", true);
    auto *section =
        new MineSectionCard({companionProviderLinkRow(this, QStringLiteral("人员替换邀约"),
                                                      AppRoutes::companionReplacements),
                             new MineCardDivider, qualification, details, new MineCardDivider,
                             companionProviderLinkRow(this, QStringLiteral("我的历史服务段"),
                                                      AppRoutes::companionProviderHistory),
                             new MineCardDivider,
                             companionProviderLinkRow(this, QStringLiteral("联系平台客服"), AppRoutes::mineHelp)},
                            {QMargins(0, 4, 0, 4)});
    column->addWidget(section);

    auto *filter = new QHBoxLayout;
    filter->setSpacing(8);
    auto *dateButton =
        new QPushButton(m_date ? companionServiceDateLabel(*m_date) : QStringLiteral("全部日期"));
    dateButton->setObjectName(QStringLiteral("companion-provider-date"));
    dateButton->setAccessibleName(QStringLiteral("服务日期：") + dateButton->text());
    dateButton->setIcon(QIcon::fromTheme(QStringLiteral("x-office-calendar")));
    styleCompanionButton(dateButton, CompanionButtonLook::Outlined);
    connect(dateButton, &QPushButton::clicked, this, &CompanionProviderPage::pickDate);
    filter->addWidget(dateButton);
    // The clear button exists only with a date set. It need not be shown or hidden later, since a
    // date change rebuilds the whole header.
    if (m_date) {
        auto *clear = new QPushButton(QStringLiteral("清除"));
        clear->setObjectName(QStringLiteral("companion-provider-date-clear"));
        clear->setAccessibleName(QStringLiteral("清除日期"));
        styleCompanionButton(clear, CompanionButtonLook::Text);
        connect(clear, &QPushButton::clicked, this, [this] { setSelectedDate(std::nullopt); });
        filter->addWidget(clear);
    }
    filter->addStretch(1);
    filter->addWidget(companionProviderText(tab == 0 ? QStringLiteral("提前预约")
                                                     : QStringLiteral("我的服务订单"),
                                            OrvatTextStyles::bodySmall));
    column->addLayout(filter);
    m_dateButtons.append(dateButton);
    return header;
}

void CompanionProviderPage::setQualificationExpanded(bool expanded)
{
    m_expanded = expanded;
    // Each built tab has its own copy of the section, so all of them are switched, not just the
    // visible one. Entries whose widget has been destroyed have become null and are skipped.
    for (const QPointer<QWidget> &details : m_qualificationDetails) {
        if (!details)
            continue;
        details->setVisible(expanded);
        const auto rows = details->parentWidget()->findChildren<MineSettingRow *>();
        for (MineSettingRow *row : rows) {
            // A row without the property yields an invalid QVariant, whose toBool() is false, so
            // link rows keep their values.
            if (row->property("companionQualificationToggle").toBool())
                row->setValue(expanded ? QStringLiteral("收起") : QStringLiteral("展开"));
        }
    }
}

void CompanionProviderPage::setSelectedDate(std::optional<QDate> date)
{
    // Picking the date already chosen, or clearing when none is set, leaves the loaded pages and
    // scroll positions alone.
    if (date == m_date)
        return;
    // Has to be set before the rebuild, because buildTab() and tabHeader() read m_date. Without a
    // tab view rebuildTabs() returns early, and the date applies when the tabs are first built.
    m_date = date;
    rebuildTabs();
}

void CompanionProviderPage::rebuildTabs()
{
    OrvatHeaderTabView *view = tabs();
    if (!view)
        return;
    // A new key for each list: the pages are built again, from the first page.
    m_tab = view->currentIndex();
    m_states = {};
    // The old lists are let go before setTabs(), which may call buildTab() at once and fill the
    // slots again. The index was saved above so that the user stays on the same tab.
    m_lists = {};
    m_qualificationDetails.clear();
    m_dateButtons.clear();
    view->setTabs(
        kTabLabels, [this](int index) { return buildTab(index); }, m_tab);
}

void CompanionProviderPage::pickDate()
{
    spawn(runPickDate(this), kTag);
}

QCoro::Task<> CompanionProviderPage::runPickDate(QPointer<CompanionProviderPage> self)
{
    if (!self)
        co_return;
    // The clock gives UTC, while the day is taken in Shanghai, eight hours ahead: at 17:00 UTC on
    // 10 June it is already 11 June there.
    const QDate today = companionShanghaiToday(self->m_container.read(clockProvider)->nowUtc());
    const QDate initial = self->m_date.value_or(today);
    // The range runs from 1 January two years back to 1 January two years ahead. For a day in 2025
    // that is 2023-01-01 to 2027-01-01, so of the last year only its first day can be picked.
    const QDate first(today.year() - 2, 1, 1);
    const QDate last(today.year() + 2, 1, 1);
    const auto picked = co_await GuardedNavigation::runGuardedModal(
        self.data(),
        std::bind(pickDateModal, QPointer<QWidget>(self.data()), initial, first, last));
    // The page may have been destroyed while the picker was open, so self is tested again before
    // use. The other two tests cover a modal that gave no result and the empty any from
    // pickDateModal().
    if (!self || !picked || !picked->has_value())
        co_return;
    const auto *date = std::any_cast<std::optional<QDate>>(&*picked);
    // A picker closed without a choice arrives as an any holding an empty optional. It passes the
    // test above and is stopped here, leaving the current date as it was.
    if (date && *date)
        self->setSelectedDate(**date);
}

QCoro::Task<> CompanionProviderPage::refresh()
{
    // The guard gets a bound call, not a running coroutine, so the work starts only if and when
    // the guard invokes it. The page is bound as a QPointer and tested again at that point.
    return m_refreshGuard->run(std::bind(runRefresh, QPointer<CompanionProviderPage>(this)));
}

QCoro::Task<> CompanionProviderPage::runRefresh(QPointer<CompanionProviderPage> self)
{
    if (!self)
        co_return;
    ProviderContainer *container = &self->m_container;
    // Invalidated before anything is awaited, so that the reads below wait for new values and not
    // for the ones already held.
    container->invalidate(companionProviderProfileProvider);
    container->invalidate(companionProviderDashboardProvider);
    // A copy of the shared pointer: a date change during the refresh clears m_states, and this
    // keeps the state alive until the wait is over. It is null before approval, and the list step
    // is then skipped.
    std::shared_ptr<OrvatPagedListState> state = self->m_states[size_t(self->selectedTab())];
    try {
        if (state)
            co_await state->refresh();
        co_await awaitProfile(container);
        // Tested after the profile has arrived, because the page may be gone by then or the new
        // status may have removed the approved body and its dashboard.
        if (self && self->m_approved)
            co_await awaitDashboard(container);
    } catch (...) {
        // Their own views show what failed.
    }
    // Placed after the catch so that the indicator also stops when one of the loads failed.
    if (self && self->m_pending)
        self->m_pending->setRefreshing(false);
}

void CompanionProviderPage::submitApplication()
{
    CompanionProviderApplicationForm *form = applicationForm();
    // There is no form before the pending body exists or when the status forbids applying.
    // Otherwise the form's own validation has to pass before a command is sent.
    if (!form || !form->validate())
        return;
    spawn(runCommand(this, QStringLiteral("/provider/applications"), form->body()), kTag);
}

void CompanionProviderPage::setAccepting(bool accepting)
{
    const AsyncValue<CompanionProvider> profileValue =
        m_container.read(companionProviderProfileProvider);
    const CompanionProvider *profile = profileValue.valueOrNull();
    // Without a loaded profile there is no version to send, and while a command is running a
    // second switch is ignored.
    if (!profile || m_busy)
        return;
    OrderedJson body = OrderedJson::object();
    body["accepting_orders"] = accepting;
    // The version of the profile this change is based on goes along with the new setting.
    body["expected_version"] = profile->version;
    spawn(runCommand(this, QStringLiteral("/provider/availability"), body), kTag);
}

// Shared by the application form and the accepting switch. The operation serves both as the name
// given to the command notifier and as the request path.
QCoro::Task<> CompanionProviderPage::runCommand(QPointer<CompanionProviderPage> self,
                                                QString operation, OrderedJson body)
{
    if (!self)
        co_return;
    ProviderContainer *container = &self->m_container;
    std::function<QCoro::Task<>(QString)> run =
        std::bind(commandRun, container->read(companionRepositoryProvider), operation, body,
                  std::placeholders::_1);
    auto pending =
        container->read(companionCommandsProvider.notifier()).execute(operation, body, run);
    const auto done = co_await std::move(pending);
    // A command without a result changes nothing here. A page that was destroyed or hidden during
    // the wait also skips the invalidation that follows.
    if (!done || !self || !self->isVisible())
        co_return;
    self->afterCommand();
}

void CompanionProviderPage::afterCommand()
{
    m_container.invalidate(companionProviderProfileProvider);
    // Named without a query, as the change can affect both tabs and not just one page of one list.
    m_container.invalidate(companionProviderOrdersProvider);
    m_container.invalidate(companionStatusProvider);
}

void CompanionProviderPage::open(const QString &location)
{
    spawn(runOpen(this, location), kTag);
}

QCoro::Task<> CompanionProviderPage::runOpen(QPointer<CompanionProviderPage> self, QString location)
{
    if (!self)
        co_return;
    co_await self->m_openGuard->run(
        std::bind(companionProviderPush, QPointer<QWidget>(self.data()), location));
    // The opened page may have changed orders or counts, so both are reloaded after the guarded
    // call ends, provided that this page still exists and is visible.
    if (!self || !self->isVisible())
        co_return;
    self->m_container.invalidate(companionProviderOrdersProvider);
    self->m_container.invalidate(companionProviderDashboardProvider);
}

} // namespace orvat
