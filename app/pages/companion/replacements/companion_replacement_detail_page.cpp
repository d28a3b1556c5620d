/*
 * Shows one replacement record and lets the user act on it. A watcher callback feeds the detail
 * provider's value to the record view, which is given buildDetail to draw it; that build also
 * stores the shown record and its buttons. A click goes through act, which starts one of three
 * coroutines; each sends its request through the shared command notifier, whose loading state
 * disables the buttons. Outcomes come back by invalidating providers, so the page redraws from a
 * new read rather than from the command's answer. The coroutines hold the page weakly and test it
 * after each wait.
 */
#include "companion_replacement_detail_page.h"

#include "app/api/companion/companion_bookings_provider.h"
#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_path.h"
#include "app/api/companion/companion_provider_month.h"
#include "app/api/companion/companion_provider_state.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion/companion_section_title.h"
#include "app/components/companion/companion_text_dialog.h"
#include "app/components/companion_sections/companion_record_async.h"
#include "app/components/companion_sections/companion_record_field.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_order_records.h"
#include "app/session/session_store.h"
#include "companion_replacement_parts.h"
#include "framework/async/spawn.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <functional>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.replacement.page");
constexpr int kMaxWidth = 720;
// Colour of the hero's mark for every status except committed, which uses the brand colour.
const QColor kWaiting(0xC2, 0x6D, 0x0A);

// A round mark with a glyph: the hero's and the confirmation rows'.
class Mark : public QWidget
{
public:
    // The size is fixed here and everything in paintEvent is derived from it, so one class serves
    // both the 44 pixel hero and the 20 pixel rows.
    Mark(OrvatStatusGlyph glyph, const QColor &color, int size)
        : m_glyph(glyph)
        , m_color(color)
    {
        setFixedSize(size, size);
        // Mouse events pass through to whatever lies beneath, so the mark never swallows a click.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::withOpacity(m_color, 0.12));
        painter.drawEllipse(QRectF(rect()));
        // A quarter is cut from each side, so the glyph fills the middle half: at size 44 the
        // inset is 11 and the glyph 22 wide; at size 20 they are 5 and 10.
        const qreal inset = width() / 4.0;
        // The last argument grows with the mark but has a floor of 1.6: size 44 gives about 2.4,
        // while size 20 would give about 1.1 and is raised to 1.6.
        paintOrvatStatusGlyph(painter, m_glyph,
                              QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_color,
                              std::max(1.6, width() / 18.0));
    }

private:
    OrvatStatusGlyph m_glyph;
    QColor m_color;
};

// Exact, case-sensitive comparison with the raw status text, so an unknown status matches none of
// the page's special cases and falls to their default branches.
bool statusIs(const CompanionReplacement &replacement, const char *status)
{
    return replacement.status == QLatin1String(status);
}

// These strings serve three purposes at once: they are looked up in the record's allowed actions,
// they end the buttons' object names, and for accept and reject they are sent as the decision.
// Changing one changes all three.
QString actionName(CompanionReplacementAction action)
{
    switch (action) {
    case CompanionReplacementAction::HandoverCode:
        return QStringLiteral("handover_code");
    case CompanionReplacementAction::Handover:
        return QStringLiteral("handover");
    case CompanionReplacementAction::Accept:
        return QStringLiteral("accept");
    // Reject leaves the switch and is answered by the final return, so the function returns a
    // value on every path while the switch still names each enumerator.
    case CompanionReplacementAction::Reject:
        break;
    }
    return QStringLiteral("reject");
}

// Only reject depends on the record: once the status is ready the same action reads as a
// withdrawal, before that as a refusal. The action name sent stays "reject" in both cases.
QString actionLabel(CompanionReplacementAction action, const CompanionReplacement &replacement)
{
    switch (action) {
    case CompanionReplacementAction::HandoverCode:
        return QStringLiteral("出示现场交接码");
    case CompanionReplacementAction::Handover:
        return QStringLiteral("验证并接续服务");
    case CompanionReplacementAction::Accept:
        return QStringLiteral("接受人员替换");
    case CompanionReplacementAction::Reject:
        break;
    }
    return statusIs(replacement, "ready") ? QStringLiteral("撤回人员替换")
                                          : QStringLiteral("拒绝人员替换");
}

QWidget *confirmationRow(const QString &label, const std::optional<bool> &accepted)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // An absent confirmation and an explicit false get the same grey mark; only the text from
    // companionReplacementConfirmation can tell them apart.
    const bool yes = accepted.value_or(false);
    layout->addWidget(new Mark(yes ? OrvatStatusGlyph::Check : OrvatStatusGlyph::Info,
                               yes ? OrvatColors::brand : OrvatColors::secondaryText, 20));
    layout->addWidget(companionReplacementText(label, OrvatTextStyles::bodyMedium), 1);
    const QString state = companionReplacementConfirmation(accepted);
    layout->addWidget(companionReplacementText(
        state, OrvatTextStyles::bodyMedium.withColor(yes ? OrvatColors::brand
                                                         : OrvatColors::secondaryText)));
    // Label and state are joined into one name, so a screen reader can announce the row as a
    // whole, for example "购买人确认：已确认".
    row->setAccessibleName(label + QStringLiteral("：") + state);
    return row;
}

// Resolves to true on confirm and false on the back button, wrapped in std::any for the modal
// runner. runDecision treats every other result as no confirmation.
QCoro::Task<std::any> askDecision(QPointer<QWidget> context, QString title, QString confirm)
{
    // The context is a weak pointer because the page can be destroyed before the modal's task gets
    // to run; an empty result then means no answer.
    if (!context)
        co_return std::any();
    // The explanation is picked by comparing the title text, so this literal must stay identical
    // to the accept title in runDecision. If only one of them is edited, accepting would show the
    // text for ending the process.
    const QString text = title == QStringLiteral("确认接受人员替换？")
                             ? QStringLiteral("请确认新人员、服务时段与本次约定。服务已开始时仍需"
                                              "现场交接，不会仅因接受方案就切换人员。")
                             : QStringLiteral("本次替换将结束确认流程，尚未承接的时段占位会释放。");
    auto *dialog = new OrvatAlertDialog(title, text);
    dialog->addAction(QStringLiteral("返回"), false);
    dialog->addAction(confirm, true);
    co_return co_await showOrvatDialog(context.data(), dialog);
}

QCoro::Task<std::any> askCode(QPointer<QWidget> context)
{
    if (!context)
        co_return std::any();
    std::optional<QString> text = co_await companionTextDialog(
        context.data(), QStringLiteral("确认到场并接续服务"),
        QStringLiteral("现场用户出示的交接码"), 6, CompanionTextKind::Numeric);
    // A dismissed dialog gives an empty std::any, while entered text is stored as a QString, the
    // exact type that runHandover casts back to.
    co_return text ? std::any(*text) : std::any();
}

// Only displays the code it was given. Its result carries no decision, and runHandoverCode ignores
// it.
QCoro::Task<std::any> showCode(QPointer<QWidget> context, CompanionCode code)
{
    if (!context)
        co_return std::any();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel *digits = companionReplacementText(code.code, OrvatTextStyles::headlineMedium);
    digits->setObjectName(QStringLiteral("companion-replacement-code"));
    digits->setAlignment(Qt::AlignCenter);
    column->addWidget(digits);
    column->addWidget(companionReplacementText(
        QStringLiteral("有效至 ") + companionTime(code.expiresAt), OrvatTextStyles::bodySmall));
    column->addWidget(
        companionReplacementText(QStringLiteral("仅在新服务人员已到场，并确认由其接续服务后出示。"
                                                "交接完成后原人员结束本段服务。"),
                                 OrvatTextStyles::bodySmall));
    auto *dialog = new OrvatAlertDialog;
    dialog->setTitle(QStringLiteral("现场交接码"));
    dialog->setContentWidget(content);
    dialog->addAction(QStringLiteral("关闭"), true);
    co_return co_await showOrvatDialog(context.data(), dialog);
}

// Plain functions bound to their values: a capturing lambda next to a
// co_await is what GCC 12 miscompiles.
QCoro::Task<> commandRun(std::shared_ptr<CompanionRepository> repository, CompanionPath path,
                         OrderedJson body, QString key)
{
    co_await repository->command(path, body, key);
}

// The counterpart of commandRun for a request whose answer matters: the response is decoded with
// CompanionCode::fromJson and handed back through the notifier to runHandoverCode.
QCoro::Task<CompanionCode> codeRun(std::shared_ptr<CompanionRepository> repository,
                                   CompanionPath path, OrderedJson body, QString key)
{
    CompanionCode code = co_await repository->write(path, body, &CompanionCode::fromJson, key);
    co_return code;
}

} // namespace

CompanionReplacementDetailPage::CompanionReplacementDetailPage(ProviderContainer &container,
                                                               QString replacementId,
                                                               QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_replacementId(std::move(replacementId))
    , m_watcher(this, [this] { update(); })
{
    setObjectName(QStringLiteral("companion-replacement-page"));
    // The watcher needs its container before the first watch, which happens in the updateNow call
    // at the end of this constructor.
    m_watcher.useContainer(container);

    m_detailView = new CompanionRecordAsync;
    m_detailView->setObjectName(QStringLiteral("companion-replacement-view"));
    m_detailView->setRetry([this] { reload(); });

    auto *column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 16, 16, 16);
    columnLayout->addWidget(m_detailView);
    columnLayout->addStretch(1);
    auto *area = new OrvatPullRefreshArea(container.read(clockProvider));
    m_area = area;
    area->setObjectName(QStringLiteral("companion-replacement-scroll"));
    centreColumnIn(area, column);
    // A pull reads again and lets go once the new answer is in.
    area->onRefresh = [this] {
        // The flag is set before reload so that the update which sees the new answer knows a pull
        // is waiting to be released. Reloads from the button or F5 leave it false and do not touch
        // the pull indicator.
        m_pulling = true;
        m_area->setRefreshing(true);
        reload();
    };

    m_refresh = new OrvatIconButton(OrvatGlyph::Refresh, QStringLiteral("刷新替换详情"));
    m_refresh->setObjectName(QStringLiteral("companion-replacement-refresh"));
    connect(m_refresh, &OrvatIconButton::clicked, this, [this] { reload(); });

    auto *scaffold = new CompanionScaffold(QStringLiteral("替换详情"), area, {m_refresh});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
    // Must come last: the first pass runs update, which uses the record view and may use the pull
    // area, so both have to exist by then.
    m_watcher.updateNow();
}

CompanionReplacementDetailPage::~CompanionReplacementDetailPage() = default;

// Gives null for an action that the shown record does not offer, since only offered actions are
// put in the map.
QPushButton *CompanionReplacementDetailPage::button(CompanionReplacementAction action) const
{
    return m_buttons.value(action);
}

// Runs on every watcher pass. It watches the detail here and the command state through updateBusy,
// so a change in either one brings the page back through this function.
void CompanionReplacementDetailPage::update()
{
    const AsyncValue<CompanionReplacement> detail =
        m_watcher.watch(companionReplacementDetailProvider(m_replacementId));
    m_detailView->setValue(
        detail, [this](const CompanionReplacement &shown) { return buildDetail(shown); },
        CompanionReload::KeepShown);
    // The pull is released as soon as loading stops, whether it ended in a record or in an error;
    // waiting for a record alone would leave the indicator turning after a failed read.
    if (m_pulling && !detail.isLoading()) {
        m_pulling = false;
        m_area->setRefreshing(false);
    }
    updateBusy();
}

// Sets the enabled state of all current buttons together. One running command blocks every action,
// because the notifier's loading state is shared rather than kept per button.
void CompanionReplacementDetailPage::updateBusy()
{
    const bool busy = m_watcher.watch(companionCommandsProvider).isLoading();
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        if (!it.value())
            continue;
        // The code request has to send the booking's version, so without one its button stays
        // visible but disabled. The other actions send the replacement's own version and are not
        // affected.
        const bool codeMissing = it.key() == CompanionReplacementAction::HandoverCode && m_shown &&
                                 !m_shown->bookingVersion;
        it.value()->setEnabled(!busy && !codeMissing);
    }
}

QWidget *CompanionReplacementDetailPage::buildDetail(const CompanionReplacement &r)
{
    // The copy is what act later works on, so a click always refers to the record that is on
    // screen.
    m_shown = r;
    // The old entries point at buttons of the previous body, so they are dropped before new ones
    // are added. This also makes the emptiness test further down speak of this record only.
    m_buttons.clear();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("companion-replacement-body"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // Hero.
    auto *hero = new QWidget;
    hero->setObjectName(QStringLiteral("companion-replacement-hero"));
    hero->setAttribute(Qt::WA_StyledBackground);
    // The id selector confines the background and rounding to the hero itself; a bare rule would
    // cascade to the labels inside it.
    hero->setStyleSheet(QStringLiteral("#companion-replacement-hero{background:%1;border-radius:"
                                       "16px;}")
                            .arg(OrvatColors::brandTint.name()));
    auto *heroLayout = new QVBoxLayout(hero);
    heroLayout->setContentsMargins(16, 20, 16, 20);
    heroLayout->setSpacing(8);
    const bool committed = statusIs(r, "committed");
    heroLayout->addWidget(new Mark(committed ? OrvatStatusGlyph::Check : OrvatStatusGlyph::Info,
                                   committed ? OrvatColors::brand : kWaiting, 44),
                          0, Qt::AlignHCenter);
    QLabel *status =
        companionReplacementText(companionReplacementStatus(r.status), OrvatTextStyles::titleLarge);
    status->setObjectName(QStringLiteral("companion-replacement-status"));
    status->setAlignment(Qt::AlignCenter);
    heroLayout->addWidget(status);
    QLabel *explanation =
        companionReplacementText(companionReplacementExplanation(r), OrvatTextStyles::bodySmall);
    explanation->setObjectName(QStringLiteral("companion-replacement-explanation"));
    explanation->setAlignment(Qt::AlignCenter);
    heroLayout->addWidget(explanation);
    column->addWidget(hero);

    // The record.
    QList<QWidget *> record{new CompanionSectionTitle(r.productTitle.isEmpty()
                                                          ? QStringLiteral("服务人员替换")
                                                          : r.productTitle),
                            new CompanionRecordField(QStringLiteral("替换记录编号"), r.id),
                            new CompanionRecordField(QStringLiteral("关联预约编号"), r.bookingId)};
    if (!r.locationName.isEmpty())
        record.append(new CompanionRecordField(QStringLiteral("服务地点"), r.locationName));
    record.append(
        new CompanionRecordField(QStringLiteral("拟承接服务时间"), companionReplacementSpan(r)));
    // The adult count decides the whole row: 2 adults and 0 children show "2位成人 · 0位儿童", while 0
    // adults show no row.
    if (r.adults > 0)
        record.append(new CompanionRecordField(
            QStringLiteral("服务人数"),
            QStringLiteral("%1位成人 · %2位儿童").arg(r.adults).arg(r.children)));
    column->addWidget(companionPanelOf(record));

    // People and confirmations.
    QList<QWidget *> people{new CompanionSectionTitle(QStringLiteral("人员与确认进度"))};
    if (!r.oldProviderName.isEmpty())
        people.append(new CompanionRecordField(QStringLiteral("原服务人员"), r.oldProviderName));
    people.append(new CompanionRecordField(QStringLiteral("新服务人员"),
                                           r.newProviderName.isEmpty() ? QStringLiteral("待确认")
                                                                       : r.newProviderName));
    people.append(confirmationRow(QStringLiteral("购买人确认"), r.buyerAccepted));
    people.append(confirmationRow(QStringLiteral("新人员确认"), r.providerAccepted));
    const bool ready = statusIs(r, "ready");
    // The deadline has a meaning only while something is still open: in pending it limits the
    // confirmation of the proposal, in ready the handover on site. In any other status it is left
    // out even if the record has one.
    if (r.expiresAt && (ready || statusIs(r, "pending")))
        people.append(new CompanionRecordField(ready ? QStringLiteral("现场交接有效至")
                                                     : QStringLiteral("方案确认有效至"),
                                               companionTime(r.expiresAt)));
    if (ready)
        people.append(companionReplacementText(
            QStringLiteral("到约定交接时间后请刷新状态，在新人员到场后核验交接码；提前确认方案不会"
                           "结束当前服务。"),
            OrvatTextStyles::bodySmall));
    column->addWidget(companionPanelOf(people));

    // Tests for presence, not for a positive amount, so an income of 0 still gets its panel and
    // only an absent one hides it.
    if (r.newProviderIncomeMinor) {
        QLabel *amount = companionReplacementText(companionMoney(*r.newProviderIncomeMinor),
                                                  OrvatTextStyles::headlineMedium);
        amount->setObjectName(QStringLiteral("companion-replacement-income"));
        column->addWidget(companionPanelOf(
            {new CompanionSectionTitle(QStringLiteral("本次承接报酬")), amount,
             companionReplacementText(QStringLiteral("仅展示本次由你承接服务的约定报酬，实际到账"
                                                     "以收入流水和售后结果为准。"),
                                      OrvatTextStyles::bodySmall)}));
    }
    if (!r.rules.isEmpty())
        column->addWidget(
            companionPanelOf({new CompanionSectionTitle(QStringLiteral("本次服务约定")),
                              companionReplacementText(r.rules, OrvatTextStyles::bodyMedium)}));

    // Actions.
    auto *actions = new QWidget;
    actions->setObjectName(QStringLiteral("companion-replacement-actions"));
    auto *buttons = new QVBoxLayout(actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    // The list fixes the order from top to bottom; the record's allowed actions only decide which
    // of the four appear.
    for (const CompanionReplacementAction action :
         {CompanionReplacementAction::HandoverCode, CompanionReplacementAction::Handover,
          CompanionReplacementAction::Accept, CompanionReplacementAction::Reject}) {
        if (!r.can(actionName(action)))
            continue;
        auto *button = new QPushButton(actionLabel(action, r));
        button->setObjectName(QStringLiteral("companion-replacement-") + actionName(action));
        button->setAccessibleName(button->text());
        const bool filled = action == CompanionReplacementAction::Handover ||
                            action == CompanionReplacementAction::Accept;
        styleCompanionButton(button,
                             filled ? CompanionButtonLook::Filled : CompanionButtonLook::Outlined);
        connect(button, &QPushButton::clicked, this, [this, action] { act(action); });
        buttons->addWidget(button);
        m_buttons.insert(action, button);
    }
    // The map was cleared at the start of this build, so empty means that none of the four known
    // actions is allowed, even if the record lists others.
    if (m_buttons.isEmpty()) {
        QLabel *none =
            companionReplacementText(QStringLiteral("当前记录暂无可操作事项，可刷新查看最新进度。"),
                                     OrvatTextStyles::bodySmall);
        none->setObjectName(QStringLiteral("companion-replacement-no-actions"));
        buttons->addWidget(none);
    }
    column->addWidget(actions);
    // New buttons start enabled, so the busy state is applied once they are all in the map.
    // Without this, a rebuild during a running command would offer clickable buttons until the
    // next update.
    updateBusy();
    return body;
}

// Only marks the provider's value as outdated; the new read reaches the page through the watch in
// update. The retry, the pull, the refresh button and F5 all come through here.
void CompanionReplacementDetailPage::reload()
{
    m_container.invalidate(companionReplacementDetailProvider(m_replacementId));
}

void CompanionReplacementDetailPage::act(CompanionReplacementAction action)
{
    // The command state is read again at click time, so a second click is dropped even if the
    // buttons have not been disabled yet.
    if (!m_shown || m_container.read(companionCommandsProvider).isLoading())
        return;
    // A copy, because a reload can replace the shown record while the coroutine started below is
    // waiting on a dialog or a request.
    const CompanionReplacement replacement = *m_shown;
    // Only what the page offers: a hidden or disabled button does nothing by
    // another way.
    if (!replacement.can(actionName(action)))
        return;
    switch (action) {
    case CompanionReplacementAction::HandoverCode:
        // runHandoverCode dereferences the booking version without a test, so this check is its
        // precondition.
        if (replacement.bookingVersion)
            spawn(runHandoverCode(this, replacement), kTag);
        return;
    case CompanionReplacementAction::Handover:
        spawn(runHandover(this, replacement), kTag);
        return;
    case CompanionReplacementAction::Accept:
    case CompanionReplacementAction::Reject:
        spawn(runDecision(this, replacement, actionName(action)), kTag);
        return;
    }
}

// Takes the container and ids rather than using the page. The detail and the booking are
// invalidated for one id; the lists, dashboard and month are invalidated as a whole, since a
// changed handover can show in any of them.
void CompanionReplacementDetailPage::refreshRelated(ProviderContainer &container,
                                                    const QString &replacementId,
                                                    const QString &bookingId)
{
    container.invalidate(companionReplacementDetailProvider(replacementId));
    container.invalidate(companionReplacementsProvider);
    container.invalidate(companionBookingProvider(bookingId));
    container.invalidate(companionBookingsProvider);
    container.invalidate(companionFilteredBookingsProvider);
    container.invalidate(companionProviderOrdersProvider);
    container.invalidate(companionProviderDashboardProvider);
    container.invalidate(companionProviderMonthProvider);
}

QCoro::Task<>
CompanionReplacementDetailPage::runDecision(QPointer<CompanionReplacementDetailPage> self,
                                            CompanionReplacement replacement, QString decision)
{
    // Fetched while the page is certain to exist. After each wait the page pointer is tested
    // before this one is used again.
    ProviderContainer *container = &self->m_container;
    // Remembered before the dialog opens and compared afterwards, so an answer given under one
    // session is not sent under another.
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    const QPointer<QWidget> context(self.data());
    const bool accept = decision == QLatin1String("accept");
    const bool ready = statusIs(replacement, "ready");
    const QString title = accept  ? QStringLiteral("确认接受人员替换？")
                          : ready ? QStringLiteral("确认撤回人员替换？")
                                  : QStringLiteral("确认拒绝人员替换？");
    const QString confirm = accept  ? QStringLiteral("确认接受")
                            : ready ? QStringLiteral("确认撤回")
                                    : QStringLiteral("确认拒绝");
    const std::optional<std::any> answer = co_await GuardedNavigation::runGuardedModal(
        context, std::bind(askDecision, context, title, confirm));
    // The pointer form of any_cast yields null on a type mismatch instead of throwing, so a
    // missing result, an empty one and a foreign type all end up as not confirmed.
    const bool *confirmed = answer && answer->has_value() ? std::any_cast<bool>(&*answer) : nullptr;
    if (!self || !confirmed || !*confirmed || container->read(sessionIdentityProvider) != identity)
        co_return;

    OrderedJson body = OrderedJson::object();
    // The version of the record that the user saw when deciding, not one read again after the
    // dialog, so the request states what the decision was based on.
    body["expected_version"] = replacement.version;
    body["decision"] = decision.toStdString();
    CompanionPath path("/replacement-offers");
    path.id(replacement.id).then(QStringLiteral("/decisions"));
    std::function<QCoro::Task<>(QString)> run =
        std::bind(commandRun, container->read(companionRepositoryProvider), path, body,
                  std::placeholders::_1);
    // Accept and reject share one command name per replacement, and the body that tells them apart
    // is passed along with it.
    auto pending = container->read(companionCommandsProvider.notifier())
                       .execute(QStringLiteral("replace-") + replacement.id, body, std::move(run));
    co_await std::move(pending);
    if (!self)
        co_return;
    // Whatever the outcome: a refused decision shows what stands now.
    refreshRelated(*container, replacement.id, replacement.bookingId);
}

QCoro::Task<>
CompanionReplacementDetailPage::runHandover(QPointer<CompanionReplacementDetailPage> self,
                                            CompanionReplacement replacement)
{
    ProviderContainer *container = &self->m_container;
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    const QPointer<QWidget> context(self.data());
    const std::optional<std::any> answer =
        co_await GuardedNavigation::runGuardedModal(context, std::bind(askCode, context));
    // As in runDecision, a null pointer covers every way of having no answer. The code points into
    // the local answer, which stays in the coroutine frame until the end.
    const QString *code =
        answer && answer->has_value() ? std::any_cast<QString>(&*answer) : nullptr;
    // An empty entry ends quietly like a cancelled dialog, while a non-empty one that fails the
    // six-digit check below gets a message. Neither sends a request.
    if (!self || !code || code->isEmpty() || container->read(sessionIdentityProvider) != identity)
        co_return;
    if (!companionHandoverCodeValid(*code)) {
        OrvatSnackBar::show(self.data(), QStringLiteral("请输入6位现场交接码"));
        co_return;
    }

    OrderedJson body = OrderedJson::object();
    body["expected_version"] = replacement.version;
    body["code"] = code->toStdString();
    CompanionPath path("/replacement-offers");
    path.id(replacement.id).then(QStringLiteral("/handover"));
    std::function<QCoro::Task<>(QString)> run =
        std::bind(commandRun, container->read(companionRepositoryProvider), path, body,
                  std::placeholders::_1);
    auto pending = container->read(companionCommandsProvider.notifier())
                       .execute(QStringLiteral("handover-") + replacement.id, body, std::move(run));
    // The result only decides whether the success message appears; the related data is refreshed
    // either way, so a refused handover also shows the current state.
    const bool done = (co_await std::move(pending)).has_value();
    if (!self)
        co_return;
    refreshRelated(*container, replacement.id, replacement.bookingId);
    if (done)
        OrvatSnackBar::show(self.data(), QStringLiteral("交接已确认，请在服务订单查看当前安排"));
}

QCoro::Task<>
CompanionReplacementDetailPage::runHandoverCode(QPointer<CompanionReplacementDetailPage> self,
                                                CompanionReplacement replacement)
{
    // No question is asked first: the request goes out directly, and the only modal is the one
    // that shows the resulting code.
    ProviderContainer *container = &self->m_container;
    OrderedJson body = OrderedJson::object();
    // This request goes to the booking's path, so it carries the booking's version, while the
    // replacement is named only by its id in the body.
    body["expected_version"] = *replacement.bookingVersion;
    body["action"] = "handover";
    body["replacement_id"] = replacement.id.toStdString();
    CompanionPath path("/bookings");
    path.id(replacement.bookingId).then(QStringLiteral("/confirmation-code"));
    std::function<QCoro::Task<CompanionCode>(QString)> run = std::bind(
        codeRun, container->read(companionRepositoryProvider), path, body, std::placeholders::_1);
    auto pending =
        container->read(companionCommandsProvider.notifier())
            .execute(QStringLiteral("handover-code-") + replacement.id, body, std::move(run));
    const std::optional<CompanionCode> code = co_await std::move(pending);
    if (!self)
        co_return;
    // Without a code there is nothing to show, and only the detail is read again, which can bring
    // a newer booking version for the next try.
    if (!code) {
        // The booking's version may have moved: show what stands now.
        container->invalidate(companionReplacementDetailProvider(replacement.id));
        co_return;
    }
    // Taken after the request, once the page is known to exist, since this dialog is the last step
    // and opens over it.
    const QPointer<QWidget> context(self.data());
    co_await GuardedNavigation::runGuardedModal(context, std::bind(showCode, context, *code));
}

// Accepting F5 stops it from travelling on to parent widgets; every other key keeps its default
// handling through the base class.
void CompanionReplacementDetailPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        reload();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvat
