/*
 * Shows one service segment's record, its agreed pay and its appeals, and lets the user file a new
 * appeal from the same page. update() watches the segment's detail and the shared command state,
 * hands the detail to the record view, and build() turns it into a fresh widget tree. Retry, the
 * refresh button, F5 and a pull all end in reload(), which only invalidates the provider; the new
 * value comes back through update(). Filing an appeal and opening another route run as spawned
 * coroutines, which hold the widget through a QPointer because it may be destroyed while they are
 * suspended.
 */
#include "companion_history_detail_page.h"

#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/companion/companion_badge.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion/companion_text_dialog.h"
#include "app/components/companion_sections/companion_record_async.h"
#include "app/components/companion_sections/companion_record_field.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_display.h"
#include "companion_history_look.h"
#include "companion_history_providers.h"
#include "framework/async/spawn.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.history_detail");
// Caps the content column in pixels, so text lines stay readable in a wide window.
constexpr int kMaxWidth = 720;
// Serves as both the appeal button's text and the dialog's title, so the two always match.
const QString kAppealTitle = QStringLiteral("本段服务与结算申诉");

// The header's round mark.
class Mark : public QWidget
{
public:
    Mark()
    {
        setFixedSize(36, 36);
        // Clicks on the mark go to the widget beneath it instead of stopping here.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::withOpacity(OrvatColors::brand, 0.14));
        painter.drawEllipse(QRectF(rect()));
        // The 9 pixel inset on each side leaves an 18 by 18 square for the glyph, centred in the
        // 36 by 36 circle.
        paintOrvatStatusGlyph(painter, OrvatStatusGlyph::Info,
                              QRectF(rect()).adjusted(9, 9, -9, -9), OrvatColors::brand, 2);
    }
};

QString agreedTime(const CompanionServiceHistory &row)
{
    // Gives two lines in one string: the agreed start, then the agreed end after the line break.
    return companionTime(row.startAt) + QStringLiteral("\n至 ") + companionTime(row.endAt);
}

// With an empty key the label keeps no object name, so only notes that must be found by name pass
// one.
QLabel *note(const QString &text, const QString &key = {})
{
    QLabel *label = orvatSelectableText(text, OrvatTextStyles::bodySmall);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

// Both arguments are taken by value, so they live in the coroutine's frame and outlast the
// caller's references while the navigation is pending.
QCoro::Task<> pushLocation(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

} // namespace

// Builds the fixed frame once; only the content inside the record view is replaced later. The
// watcher's callback uses the view and the scroll area, so its first run waits until everything
// exists.
CompanionHistoryDetailPage::CompanionHistoryDetailPage(ProviderContainer &container,
                                                       QString segmentId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_segmentId(std::move(segmentId))
    , m_watcher(this, [this] { update(); })
{
    setObjectName(QStringLiteral("companion-history-detail-page"));
    // Lets the page take keyboard focus by click or Tab, which keyPressEvent() needs to see F5.
    setFocusPolicy(Qt::StrongFocus);
    m_watcher.useContainer(container);

    auto *view = new CompanionRecordAsync;
    view->setObjectName(QStringLiteral("companion-history-detail-view"));
    m_view = view;
    m_view->setRetry([this] { reload(); });

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("companion-history-detail-column"));
    column->setMaximumWidth(kMaxWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 12, 16, 24);
    columnLayout->addWidget(m_view);
    // Takes up the spare height, so a short record stays at the top of the column.
    columnLayout->addStretch(1);
    m_area = new OrvatPullRefreshArea(container.read(clockProvider));
    m_area->setObjectName(QStringLiteral("companion-history-detail-scroll"));
    centreColumnIn(m_area, column);
    // The pull callback is stored in another object, so it checks this pointer rather than relying
    // on the page still being there.
    QPointer<CompanionHistoryDetailPage> self(this);
    m_area->onRefresh = [self] {
        if (!self)
            return;
        // Marks this reload as started by a pull. The button and F5 leave the flag unset, so
        // update() does not touch the pull indicator for them.
        self->m_pulling = true;
        self->m_area->setRefreshing(true);
        self->reload();
    };

    m_refresh = companionHistoryRefreshButton(QStringLiteral("刷新服务记录详情"));
    m_refresh->setObjectName(QStringLiteral("companion-history-detail-refresh"));
    connect(m_refresh, &OrvatIconButton::clicked, this, [this] { reload(); });

    m_scaffold = new CompanionScaffold(QStringLiteral("服务记录详情"), m_area, {m_refresh});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
    // Must stay last: update() dereferences m_view at once, and m_area when a pull is running.
    m_watcher.updateNow();
}

CompanionHistoryDetailPage::~CompanionHistoryDetailPage() = default;

// Brings the page in line with both providers. The button state is set after setValue(), because
// the builder passed to it may have just replaced m_appeal.
void CompanionHistoryDetailPage::update()
{
    const AsyncValue<CompanionHistoryDetail> value =
        m_watcher.watch(companionHistoryDetailProvider(m_segmentId));
    const bool busy = m_watcher.watch(companionCommandsProvider).isLoading();
    m_view->setValue(
        value, [this](const CompanionHistoryDetail &detail) { return build(detail); },
        CompanionReload::KeepShown);
    if (m_appeal)
        m_appeal->setEnabled(!busy);
    // Tests only for the end of loading, so a failed reload ends the pull indicator just as a
    // successful one does.
    if (!value.isLoading() && m_pulling) {
        m_pulling = false;
        m_area->setRefreshing(false);
    }
}

void CompanionHistoryDetailPage::reload()
{
    m_container.invalidate(companionHistoryDetailProvider(m_segmentId));
}

// Returns a new, parentless tree for one detail value and, as a side effect, points m_appeal at
// that tree's button or at null. The references into detail are used only during the call; no
// click handler keeps them.
QWidget *CompanionHistoryDetailPage::build(const CompanionHistoryDetail &detail)
{
    const CompanionServiceHistory &row = detail.row;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *header = new CompanionHistoryTint(OrvatColors::brandTint);
    header->setObjectName(QStringLiteral("companion-history-header"));
    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(10);
    headerRow->addWidget(new Mark, 0, Qt::AlignTop);
    auto *headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(2);
    QLabel *status =
        orvatSelectableText(companionHistoryStatus(row.status), OrvatTextStyles::titleMedium);
    status->setObjectName(QStringLiteral("companion-history-detail-status"));
    headerTexts->addWidget(status);
    headerTexts->addWidget(note(QStringLiteral("仅展示你本人承接的原服务记录")));
    headerRow->addLayout(headerTexts, 1);
    header->column()->addLayout(headerRow);
    column->addWidget(header);

    QList<QWidget *> facts{new CompanionRecordField(QStringLiteral("服务记录编号"), row.id),
                           new CompanionRecordField(QStringLiteral("关联预约编号"), row.bookingId)};
    // An empty place name drops the whole row instead of showing a blank value.
    if (!detail.locationName.isEmpty())
        facts.append(new CompanionRecordField(QStringLiteral("原服务地点"), detail.locationName));
    facts.append(new CompanionRecordField(QStringLiteral("本段约定时间"), agreedTime(row)));
    facts.append(
        note(QStringLiteral("这份记录不会提供用户后续的新行程、联系人或新服务人员资料。")));
    column->addWidget(companionSectionPanel(QString(), facts));

    QList<QWidget *> served{
        new CompanionRecordField(QStringLiteral("实际开始"),
                                 detail.serviceStartedAt ? companionTime(detail.serviceStartedAt)
                                                         : QStringLiteral("尚无开始服务记录")),
        new CompanionRecordField(QStringLiteral("本段实际结束"),
                                 detail.serviceEndedAt ? companionTime(detail.serviceEndedAt)
                                                       : QStringLiteral("尚无结束服务记录"))};
    // Depends on the start alone. A record with a start but no end shows the placeholder in the
    // end row and does not get this note.
    if (!detail.serviceStartedAt)
        served.append(note(QStringLiteral("存在预约或占位记录，不代表已开始提供服务。"),
                           QStringLiteral("companion-history-not-started")));
    column->addWidget(companionSectionPanel(QStringLiteral("实际履约记录"), served));

    QLabel *pay = orvatSelectableText(companionMoney(row.providerIncomeMinor),
                                      OrvatTextStyles::titleLarge.withColor(OrvatColors::brand));
    pay->setObjectName(QStringLiteral("companion-history-detail-pay"));
    auto *income = new QPushButton(QStringLiteral("查看我的收入明细"));
    income->setObjectName(QStringLiteral("companion-history-income"));
    income->setAccessibleName(income->text());
    styleCompanionButton(income, CompanionButtonLook::Outlined);
    connect(income, &QPushButton::clicked, this,
            [this] { push(AppRoutes::companionBenefits + QStringLiteral("?tab=income")); });
    CompanionPanel *payPanel = companionSectionPanel(
        QStringLiteral("本段约定报酬"),
        {pay, note(QStringLiteral("此金额不代表已经到账。实际结算、冻结或调整请查看收入明细。"))});
    payPanel->addChild(income);
    column->addWidget(payPanel);

    QList<QWidget *> appeals;
    // Keeps the panel from being empty when no appeal exists.
    if (row.appeals.isEmpty())
        appeals.append(note(QStringLiteral("暂无本段申诉记录")));
    for (const CompanionServiceAppeal &appeal : row.appeals)
        appeals.append(appealCard(appeal, row.bookingId));
    if (detail.hasOpenAppeal())
        appeals.append(note(QStringLiteral("本段已有待处理申诉，可刷新查看处理结果。"),
                            QStringLiteral("companion-history-open-appeal")));
    auto *appealPanel = companionSectionPanel(QStringLiteral("本段申诉与处理"), appeals);
    appealPanel->setObjectName(QStringLiteral("companion-history-appeals"));
    column->addWidget(appealPanel);

    // Forget the previous tree's button first; if this detail allows no appeal, update() must not
    // reach for a button that has been replaced.
    m_appeal = nullptr;
    if (detail.canAppeal()) {
        m_appeal = new QPushButton(kAppealTitle);
        m_appeal->setObjectName(QStringLiteral("companion-history-appeal-button"));
        m_appeal->setAccessibleName(kAppealTitle);
        styleCompanionButton(m_appeal, CompanionButtonLook::Filled);
        // A plain read is enough for the starting state, since update() already watches this
        // provider and adjusts the button on later changes.
        m_appeal->setEnabled(!m_container.read(companionCommandsProvider).isLoading());
        connect(m_appeal, &QPushButton::clicked, this, [this] { appeal(); });
        column->addWidget(m_appeal);
    }
    return body;
}

// Builds one appeal's card. The booking id comes in separately because the link to the appeal's
// detail needs both ids.
QWidget *CompanionHistoryDetailPage::appealCard(const CompanionServiceAppeal &appeal,
                                                const QString &bookingId)
{
    auto *card = new CompanionHistoryTint(OrvatColors::withOpacity(OrvatColors::brand, 0.06));
    card->setObjectName(QStringLiteral("companion-history-appeal-card"));
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(
        orvatSelectableText(QStringLiteral("申诉 ") + appeal.id, OrvatTextStyles::bodyLarge), 1);
    auto *badge = new CompanionBadge(
        companionHistoryAppealStatus(appeal.status),
        companionHistoryAppealIsOpen(appeal.status) ? OrvatColors::brand : OrvatColors::text);
    badge->setObjectName(QStringLiteral("companion-history-appeal-status"));
    top->addWidget(badge, 0, Qt::AlignTop);
    card->column()->addLayout(top);
    card->column()->addWidget(orvatSelectableText(appeal.reason, OrvatTextStyles::bodyMedium));
    // Without a resolution the divider is left out too, so no line hangs under the reason.
    if (!appeal.resolution.isEmpty()) {
        card->column()->addWidget(companionHistoryDivider());
        QLabel *resolution = orvatSelectableText(appeal.resolution, OrvatTextStyles::bodyMedium);
        resolution->setObjectName(QStringLiteral("companion-history-appeal-resolution"));
        card->column()->addWidget(resolution);
    }
    auto *open = new QPushButton(QStringLiteral("查看申诉详情"));
    open->setObjectName(QStringLiteral("history-appeal-") + appeal.id);
    open->setAccessibleName(open->text());
    // Every card's button has the same text, so the appeal id in the description tells them apart
    // for a screen reader.
    open->setAccessibleDescription(QStringLiteral("申诉 ") + appeal.id);
    styleCompanionButton(open, CompanionButtonLook::Text);
    // Worked out now and captured by value, because the click comes long after the appeal
    // reference has gone.
    const QString location = AppRoutes::companionDisputeDetailPath(bookingId, appeal.id);
    connect(open, &QPushButton::clicked, this, [this, location] { push(location); });
    card->column()->addWidget(open, 0, Qt::AlignRight);
    return card;
}

void CompanionHistoryDetailPage::push(const QString &location)
{
    spawn(pushLocation(this, location), kTag);
}

// Allows one dialog at a time: a second click while m_asking is set does nothing. fileAppeal()
// clears the flag once the dialog is answered.
void CompanionHistoryDetailPage::appeal()
{
    if (m_asking)
        return;
    m_asking = true;
    spawn(fileAppeal(this), kTag);
}

// Asks for the reason, sends it as a command, then refreshes what depends on it. After each
// co_await the page is checked first, since it may have closed in the meantime.
QCoro::Task<> CompanionHistoryDetailPage::fileAppeal(QPointer<CompanionHistoryDetailPage> self)
{
    auto asking = companionTextDialog(self, kAppealTitle,
                                      QStringLiteral("请说明与本人本段服务或结算相关的问题"),
                                      kCompanionHistoryAppealMaxLength);
    const std::optional<QString> reason = co_await std::move(asking);
    if (!self)
        co_return;
    // Cleared before the reason is looked at, so cancelling the dialog also lets the user open it
    // again.
    self->m_asking = false;
    if (!reason)
        co_return;
    ProviderContainer *container = &self->m_container;
    const QString segmentId = self->m_segmentId;
    CompanionCommands &commands = container->read(companionCommandsProvider.notifier());
    const std::shared_ptr<CompanionRepository> repository =
        container->read(companionRepositoryProvider);
    // Captures copies, and the shared pointer keeps the repository alive during the send. The key
    // is not made here; it is supplied by whoever calls the lambda.
    const auto run = [repository, segmentId, text = *reason](QString key) {
        return sendCompanionHistoryAppeal(repository, segmentId, text, std::move(key));
    };
    // The operation is named after the segment, and the body is built from the same reason that
    // the lambda sends.
    auto running = commands.execute(companionHistoryAppealOperation(segmentId),
                                    companionHistoryAppealBody(*reason), run);
    const auto sent = co_await std::move(running);
    if (!self)
        co_return;
    // Both are invalidated even when sent is empty, so the page reads the appeal state afresh
    // either way; only the success message depends on the result.
    container->invalidate(companionHistoryDetailProvider(segmentId));
    container->invalidate(companionHistoryProvider);
    if (sent)
        OrvatSnackBar::show(self, QStringLiteral("申诉已提交，请查看本段处理进度"));
}

void CompanionHistoryDetailPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        reload();
        // Stops F5 from travelling on to parent widgets; other keys take the default QWidget path
        // below.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvat
