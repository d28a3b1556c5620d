/*
 * Shows the replacement list as panels in a scrolling column and opens the detail of one. The
 * watcher runs update(), which watches the provider keyed by the booking id and hands its value to
 * the list view; that view calls buildList() to turn a page of records into widgets. Retry, the
 * refresh button, a pull and F5 all end in reload(), which invalidates the provider, and the new
 * answer comes back through update(). Coming back from a detail invalidates the same provider.
 */
#include "companion_replacements_page.h"

#include "app/components/common/detail/orvat_glyphs.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_badge.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_display.h"
#include "companion_replacement_parts.h"
#include "framework/async/spawn.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.replacements.page");
constexpr int kMaxWidth = 720;

// Still runs after openDetail() has returned, so the strings are taken by value and the page as a
// QPointer. The container is reached through a plain pointer, which is used only once the page has
// been found alive.
QCoro::Task<> pushDetail(QPointer<CompanionReplacementsPage> page, ProviderContainer *container,
                         QString location, QString bookingId)
{
    co_await GuardedNavigation::pushGuarded(QPointer<QWidget>(page.data()), std::move(location));
    // Decisions on the detail change what the list shows.
    if (page)
        container->invalidate(companionReplacementsProvider(bookingId));
}

// Brand colour for a committed replacement, amber for one still under way. A status not named here
// falls through to the secondary text colour, so a new status value shows in grey until it gets a
// branch.
QColor statusColor(const QString &status)
{
    if (status == QLatin1String("committed"))
        return OrvatColors::brand;
    if (status == QLatin1String("pending") || status == QLatin1String("ready"))
        return QColor(0xC2, 0x6D, 0x0A);
    return OrvatColors::secondaryText;
}

} // namespace

// The watcher is given its container first and is started last: update() uses the list view and
// the pull area, so both must exist before updateNow() runs.
CompanionReplacementsPage::CompanionReplacementsPage(ProviderContainer &container,
                                                     QString bookingId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_bookingId(std::move(bookingId))
    , m_watcher(this, [this] { update(); })
{
    setObjectName(QStringLiteral("companion-replacements-page"));
    m_watcher.useContainer(container);

    m_listView = new CompanionAsync;
    m_listView->setObjectName(QStringLiteral("companion-replacements-view"));
    m_listView->setRetry([this] { reload(); });

    auto *column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 16, 16, 16);
    columnLayout->setSpacing(12);
    QLabel *intro = companionReplacementText(
        QStringLiteral("查看每次人员替换的方案、确认进度和现场交接状态。服务中的替换完成现场交"
                       "接后才生效。"),
        OrvatTextStyles::bodyMedium);
    intro->setObjectName(QStringLiteral("companion-replacements-intro"));
    columnLayout->addWidget(companionPanelOf({intro}));
    columnLayout->addWidget(m_listView);
    // Takes up the spare height, so a short list stays at the top of the column.
    columnLayout->addStretch(1);
    auto *area = new OrvatPullRefreshArea(container.read(clockProvider));
    m_area = area;
    area->setObjectName(QStringLiteral("companion-replacements-scroll"));
    centreColumnIn(area, column);
    // A pull reads again and lets go once the new answer is in.
    area->onRefresh = [this] {
        // Set before reload(), so that an update() set off by the invalidation already finds the
        // pull under way and can end it.
        m_pulling = true;
        m_area->setRefreshing(true);
        reload();
    };

    m_refresh = new OrvatIconButton(OrvatGlyph::Refresh, QStringLiteral("刷新替换状态"));
    m_refresh->setObjectName(QStringLiteral("companion-replacements-refresh"));
    // Goes straight to reload() and leaves m_pulling false, so the pull indicator plays no part in
    // a refresh by button.
    connect(m_refresh, &OrvatIconButton::clicked, this, [this] { reload(); });

    auto *scaffold = new CompanionScaffold(QStringLiteral("人员替换"), area, {m_refresh});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
    m_watcher.updateNow();
}

CompanionReplacementsPage::~CompanionReplacementsPage() = default;

// Hides QWidget::update(): within this class an unqualified update() reads the provider again and
// does not ask for a repaint.
void CompanionReplacementsPage::update()
{
    const AsyncValue<CompanionPage<CompanionReplacement>> list =
        m_watcher.watch(companionReplacementsProvider(m_bookingId));
    m_listView->setValue(
        list, [this](const CompanionPage<CompanionReplacement> &shown) { return buildList(shown); },
        CompanionReload::KeepShown);
    // Asks only whether loading is over, so a failed read also lets go of the pull and the
    // indicator cannot stay on after an error.
    if (m_pulling && !list.isLoading()) {
        m_pulling = false;
        m_area->setRefreshing(false);
    }
}

// Builds a new widget tree for each call and returns it without a parent, so the view that asked
// for it has to take it over. An empty page gives a single panel with an icon and a line of text.
QWidget *CompanionReplacementsPage::buildList(const CompanionPage<CompanionReplacement> &page)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("companion-replacements-list"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (page.items.isEmpty()) {
        auto *icon = new OrvatLabel;
        icon->setPixmap(orvatGlyphIcon(OrvatGlyph::Refresh, OrvatColors::secondaryText).pixmap(32));
        icon->setAlignment(Qt::AlignCenter);
        icon->setAccessibleName(QStringLiteral("暂无记录图标"));
        QLabel *empty = companionReplacementText(QStringLiteral("暂无人员替换记录"),
                                                 OrvatTextStyles::bodyMedium);
        empty->setAlignment(Qt::AlignCenter);
        empty->setObjectName(QStringLiteral("companion-replacements-empty"));
        column->addWidget(companionPanelOf({icon, empty}));
        return body;
    }
    for (const CompanionReplacement &item : page.items) {
        auto *head = new QWidget;
        auto *headLayout = new QHBoxLayout(head);
        headLayout->setContentsMargins(0, 0, 0, 0);
        headLayout->setSpacing(8);
        headLayout->addWidget(companionReplacementText(item.productTitle.isEmpty()
                                                           ? QStringLiteral("服务人员替换")
                                                           : item.productTitle,
                                                       OrvatTextStyles::titleMedium),
                              1);
        headLayout->addWidget(
            new CompanionBadge(companionReplacementStatus(item.status), statusColor(item.status)),
            0, Qt::AlignTop);
        QList<QWidget *> parts{
            head,
            companionReplacementText(QStringLiteral("新人员：") + (item.newProviderName.isEmpty()
                                                                       ? QStringLiteral("待确认")
                                                                       : item.newProviderName),
                                     OrvatTextStyles::bodyMedium),
            companionReplacementText(companionReplacementSpan(item), OrvatTextStyles::bodySmall)};
        // A ready replacement has not taken effect yet, so this line says that the earlier service
        // person carries on until the handover on site.
        if (item.status == QLatin1String("ready"))
            parts.append(companionReplacementText(
                QStringLiteral("原服务人员继续履约，需现场交接后才切换。"),
                OrvatTextStyles::bodyMedium.withWeight(600).withColor(QColor(0xC2, 0x6D, 0x0A))));
        // Tests whether an income is present, not whether it is above zero: an income of 0 still
        // gets its line, and a missing one gets none.
        if (item.newProviderIncomeMinor)
            parts.append(companionReplacementText(QStringLiteral("本次承接报酬 ") +
                                                      companionMoney(*item.newProviderIncomeMinor),
                                                  OrvatTextStyles::bodyMedium));
        auto *open = new QPushButton(QStringLiteral("查看替换详情"));
        open->setObjectName(QStringLiteral("companion-replacement-open-") + item.id);
        open->setAccessibleName(open->text());
        styleCompanionButton(open, CompanionButtonLook::Outlined);
        // The click comes long after this loop, when the reference to the item may no longer be
        // valid, so the handler keeps its own copy of the id.
        const QString id = item.id;
        connect(open, &QPushButton::clicked, this, [this, id] { openDetail(id); });
        parts.append(open);
        CompanionPanel *panel = companionPanelOf(parts);
        panel->setObjectName(QStringLiteral("companion-replacement-") + item.id);
        column->addWidget(panel);
    }
    // A list that reaches this length may have older records behind it, so the note goes below the
    // last panel. A shorter list gets no note.
    if (page.items.size() >= kCompanionReplacementListNoteAt) {
        QLabel *note = companionReplacementText(
            QStringLiteral("当前展示最近的替换记录，较早记录请联系平台查询。"),
            OrvatTextStyles::bodySmall);
        note->setObjectName(QStringLiteral("companion-replacements-note"));
        column->addWidget(note);
    }
    return body;
}

// Does not fetch or touch widgets itself: it marks the provider's value as stale, and the watcher
// brings the new state to update().
void CompanionReplacementsPage::reload()
{
    m_container.invalidate(companionReplacementsProvider(m_bookingId));
}

// Returns at once; the spawned task carries the push and the later invalidation.
void CompanionReplacementsPage::openDetail(const QString &replacementId)
{
    spawn(pushDetail(this, &m_container, AppRoutes::companionReplacementDetailPath(replacementId),
                     m_bookingId),
          kTag);
}

// F5 is accepted here so that it goes no further up the parents; other keys keep their normal
// handling.
void CompanionReplacementsPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        reload();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvat
