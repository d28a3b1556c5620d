/*
 * Shows one payment, refund or dispute record between an app bar with a refresh button and a
 * bottom button that leads back. The constructor builds this frame once; after that the watcher
 * runs update(), which hands the provider's value to the record view together with build() for the
 * body. Retry, pull, refresh button and F5 all go through reload(), which invalidates the
 * providers and lets the watcher bring in the new value. The payment check runs as a coroutine
 * that may outlast the page, so it tests the page and the account again after each wait. While it
 * runs, m_checking keeps a second check from starting.
 */
#include "companion_record_detail_page.h"

#include "app/api/companion/companion_providers.h"
#include "app/components/common/detail/orvat_glyphs.h"
#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/layout/centred_column_scroll.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/companion/companion_async_view.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion_sections/companion_record_async.h"
#include "app/components/companion_sections/companion_record_field.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_json.h"
#include "app/models/companion/companion_labels.h"
#include "app/session/session_store.h"
#include "framework/async/spawn.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.record.page");
constexpr int kMaxWidth = 720;
const QString kUnavailableNote = QStringLiteral("当前记录不可用，请返回订单核对。");

enum class Tone { Success, Warning, Neutral };

// Neutral leaves the switch by break, so the return below it also serves as the answer for a value
// outside the enum. With no default case, a compiler that warns about unhandled enumerators points
// here when a tone is added.
QColor toneColor(Tone tone)
{
    switch (tone) {
    case Tone::Success:
        return OrvatColors::brand;
    case Tone::Warning:
        return QColor(0xC2, 0x6D, 0x0A);
    case Tone::Neutral:
        break;
    }
    return OrvatColors::secondaryText;
}

// An exception_ptr can't be asked for its type, so the error is thrown again and told apart by the
// catch clauses. A null pointer gives false without a throw, because rethrowing null is undefined.
bool isUnavailable(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const CompanionRecordUnavailable &) {
        return true;
    } catch (...) {
        // Any other failure is not this one.
    }
    return false;
}

// What a failed read or check says in one line.
QString failureText(std::exception_ptr error)
{
    if (isUnavailable(error))
        return kUnavailableNote;
    // A snack bar shows one text, so a missing record is named by its title and any other failure
    // by its message.
    const CompanionRecordErrorText text = companionRecordErrorText(error);
    return text.missing ? text.title : text.message;
}

// The record page's frame around the record: the unavailable marker gets its
// own words, everything else the record pages' rule.
class RecordView : public CompanionAsyncView
{
public:
    // Builds the error view once; fillErrorView() later changes just the two texts. The retry
    // button comes from the base class and is placed in this column, so it shares the layout and
    // the look of the page.
    RecordView()
        : CompanionAsyncView(QStringLiteral("companion-record-page"), nullptr)
        , m_title(orvatSelectableText(QString(), OrvatTextStyles::titleMedium))
        , m_message(orvatSelectableText(QString(), OrvatTextStyles::bodyMedium))
    {
        m_title->setObjectName(QStringLiteral("companion-record-error-title"));
        m_title->setAlignment(Qt::AlignCenter);
        m_message->setObjectName(QStringLiteral("companion-record-error-message"));
        m_message->setAlignment(Qt::AlignCenter);
        styleCompanionButton(retryButton(), CompanionButtonLook::Outlined);
        auto *view = new QWidget;
        auto *column = new QVBoxLayout(view);
        column->setContentsMargins(24, 32, 24, 32);
        column->setSpacing(10);
        column->addWidget(new Mark(Tone::Neutral, OrvatStatusGlyph::Warning), 0, Qt::AlignHCenter);
        column->addWidget(m_title);
        column->addWidget(m_message);
        column->addWidget(retryButton(), 0, Qt::AlignHCenter);
        setErrorView(view);
    }

    // A round mark in the colour of its tone.
    class Mark : public QWidget
    {
    public:
        // The colour is worked out from the tone once, here. Mouse events pass through to the
        // widget behind, as the mark is decoration only.
        Mark(Tone tone, OrvatStatusGlyph glyph)
            : m_color(toneColor(tone))
            , m_glyph(glyph)
        {
            setFixedSize(44, 44);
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
            // The inset of 11 on each side leaves a glyph box of 22 by 22 inside the 44 by 44
            // circle.
            paintOrvatStatusGlyph(painter, m_glyph, QRectF(rect()).adjusted(11, 11, -11, -11),
                                  m_color, 2.2);
        }

    private:
        QColor m_color;
        OrvatStatusGlyph m_glyph;
    };

private:
    // Puts the texts for this failure into the labels made by the constructor. The unavailable
    // marker is tested first because it has its own wording here; the shared rule words everything
    // else, and its title is used only when the record is missing.
    void fillErrorView(std::exception_ptr error) override
    {
        QString title;
        QString message;
        if (isUnavailable(error)) {
            title = QStringLiteral("当前记录不可用");
            message =
                QStringLiteral("该记录不存在、已不可访问，或不属于当前订单。请返回订单核对。");
        } else {
            const CompanionRecordErrorText text = companionRecordErrorText(error);
            title = text.missing ? text.title : QStringLiteral("暂时无法加载记录");
            message = text.message;
        }
        m_title->setText(title);
        // An accessible name that has been set does not follow the label's text, so it is renewed
        // with each new text.
        m_title->setAccessibleName(title);
        m_message->setText(message);
        m_message->setAccessibleName(message);
    }

    QLabel *m_title;
    QLabel *m_message;
};

// Builds the head of a record: the mark, the status in the colour of its tone and, below it, the
// amount. An empty amount, as disputes pass it, leaves out the amount label, and the row's
// accessible name is then the status alone.
QWidget *hero(Tone tone, const QString &status, const QString &amount)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("companion-record-hero"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The glyph follows the tone too, so the state can be told without seeing the colour.
    const OrvatStatusGlyph glyph = tone == Tone::Success   ? OrvatStatusGlyph::Check
                                   : tone == Tone::Warning ? OrvatStatusGlyph::Exclamation
                                                           : OrvatStatusGlyph::Info;
    layout->addWidget(new RecordView::Mark(tone, glyph));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *label =
        orvatSelectableText(status, OrvatTextStyles::titleMedium.withColor(toneColor(tone)));
    label->setObjectName(QStringLiteral("companion-record-status"));
    texts->addWidget(label);
    if (!amount.isEmpty()) {
        QLabel *money = orvatSelectableText(amount, OrvatTextStyles::titleLarge);
        money->setObjectName(QStringLiteral("companion-record-amount"));
        texts->addWidget(money);
    }
    layout->addLayout(texts, 1);
    row->setAccessibleName(amount.isEmpty() ? status : status + QLatin1Char(' ') + amount);
    return row;
}

// A time that is absent adds no row, which lets the caller test the list for emptiness afterwards.
void addTime(QList<QWidget *> &rows, const QString &label, const std::optional<QDateTime> &at)
{
    if (at)
        rows.append(new CompanionRecordField(label, companionTime(at)));
}

// Payment and refund codes are compared exactly further down, so they pass through here first: "
// paid " becomes "PAID" and matches.
QString upper(const QString &status)
{
    return status.trimmed().toUpper();
}

// Expects a status already normalised by upper(). `scheduled` matters for PENDING and UNKNOWN
// alone, where one wording points to the check button below and the other asks for a refresh. A
// code not listed here gets the last sentence, which promises no result.
QString paymentResult(const QString &status, bool scheduled)
{
    if (status == QLatin1String("SUCCEEDED") || status == QLatin1String("SUCCESS") ||
        status == QLatin1String("PAID"))
        return QStringLiteral("本笔付款已由平台核验。订单是否生效及后续退款情况，请返回订单查看。");
    if (status == QLatin1String("CLOSED"))
        return QStringLiteral("本笔付款已关闭。如仍需预约，请返回订单查看当前可进行的操作。");
    if (status == QLatin1String("FAILED"))
        return QStringLiteral("本笔付款失败，是否需要重试请以订单页面为准。");
    if (status == QLatin1String("CREATED"))
        return QStringLiteral("已创建付款记录。实际支付结果以平台向支付渠道核验后的状态为准。");
    if (status == QLatin1String("PENDING") || status == QLatin1String("UNKNOWN"))
        return scheduled
                   ? QStringLiteral("支付渠道结果仍待核验，请勿重复付款。可在下方主动核对结果。")
                   : QStringLiteral("支付渠道结果仍待核验，请勿重复付款。请刷新查看平台记录或"
                                    "联系平台核验。");
    return QStringLiteral("当前付款状态尚未确认，请核对结果后再处理订单。");
}

// Also expects the output of upper(). A refund that is PENDING, or has any other code not listed,
// falls to the last text, which says that a ruling or an application is not yet money received.
QString refundNote(const QString &status)
{
    if (status == QLatin1String("SUCCEEDED") || status == QLatin1String("SUCCESS"))
        return QStringLiteral("支付渠道已确认本笔退款成功，可结合原支付渠道的账单核对。");
    if (status == QLatin1String("FAILED"))
        return QStringLiteral(
            "本笔退款失败，需由平台继续处理。本页不会发起重复退款，后续结果请刷新查看。");
    if (status == QLatin1String("RETRIED"))
        return QStringLiteral(
            "平台已创建后续退款单，请返回订单查看新的退款记录；本笔记录本身不代表到账。");
    if (status == QLatin1String("UNKNOWN"))
        return QStringLiteral("退款结果仍在核验中，当前不能确认已到账。");
    return QStringLiteral(
        "退款按支付渠道及平台处理结果更新，裁定退款或提交退款申请均不等于已到账。");
}

// The app bar's "刷新记录": a round button with the kit's refresh glyph.
class RefreshButton : public QPushButton
{
public:
    RefreshButton()
    {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // Draws the whole button without calling QPushButton's own painting, so the pressed, disabled
    // and focused states have to be drawn here or they would not show at all.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::withOpacity(OrvatColors::text, isDown() ? 0.12 : 0.06));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        const QColor ink = isEnabled() ? OrvatColors::text : OrvatColors::secondaryText;
        // The inset of 8 on each side leaves the glyph 24 by 24 of the button's 40 by 40.
        paintOrvatGlyph(painter, OrvatGlyph::Refresh, QRectF(rect()).adjusted(8, 8, -8, -8), ink);
        if (hasFocus()) {
            painter.setPen(QPen(OrvatColors::brand, 1.5));
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
};

// Both parameters are taken by value: a coroutine keeps them in its own frame, while references
// could dangle once the click handler has returned.
QCoro::Task<> pushLocation(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

// Goes one page back, or to the booking list when nothing lies below this page. It does nothing
// when the page is already gone or has no router.
QCoro::Task<> popOrList(QPointer<QWidget> context)
{
    Router *router = context ? Router::of(context) : nullptr;
    if (!router)
        co_return;
    if (router->canPop())
        co_await router->pop();
    else
        router->go(AppRoutes::companionBookings);
}

// Back to the order page under this one, else the order page in this one's place.
QCoro::Task<> backToOrder(QPointer<QWidget> context, QString bookingLocation)
{
    Router *router = context ? Router::of(context) : nullptr;
    if (!router)
        co_return;
    // Taking the last location as this page, the one before it is what a pop would uncover: with
    // three locations that is index 1. The size test keeps the index from going below 0, and
    // path() drops a query, so an order page opened with parameters still matches.
    const QStringList locations = router->rootNavigator()->locations();
    if (locations.size() >= 2 &&
        QUrl(locations.at(locations.size() - 2)).path() == bookingLocation) {
        co_await router->pop();
        co_return;
    }
    router->replace(bookingLocation);
}

} // namespace

CompanionRecordDetailPage::CompanionRecordDetailPage(ProviderContainer &container,
                                                     CompanionRecordKey key, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_key(std::move(key))
    , m_watcher(this, [this] { update(); })
{
    setObjectName(QStringLiteral("companion-record-page"));
    // The page can hold the focus itself, so F5 reaches keyPressEvent() even when no child has the
    // focus.
    setFocusPolicy(Qt::StrongFocus);
    m_watcher.useContainer(container);

    auto *view = new RecordView;
    m_view = view;
    m_view->setRetry([this] { reload(); });

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("companion-record-column"));
    column->setMaximumWidth(kMaxWidth);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 12, 16, 24);
    columnLayout->addWidget(m_view);
    columnLayout->addStretch(1);
    m_area = new OrvatPullRefreshArea(container.read(clockProvider));
    m_area->setObjectName(QStringLiteral("companion-record-scroll"));
    centreColumnIn(m_area, column);
    // The refresh callback is stored in the area and checks this pointer first, so a call that
    // arrives after the page is gone does nothing.
    QPointer<CompanionRecordDetailPage> self(this);
    m_area->onRefresh = [self] {
        if (!self)
            return;
        // Set before reload(), because update() ends the pull indicator only when it finds this
        // flag.
        self->m_pulling = true;
        self->m_area->setRefreshing(true);
        self->reload();
    };

    m_refresh = new RefreshButton;
    m_refresh->setObjectName(QStringLiteral("companion-record-refresh"));
    m_refresh->setAccessibleName(QStringLiteral("刷新记录"));
    m_refresh->setToolTip(QStringLiteral("刷新记录"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { reload(); });

    m_bottom = new QPushButton(QStringLiteral("返回订单"));
    m_bottom->setObjectName(QStringLiteral("companion-record-back"));
    m_bottom->setAccessibleName(m_bottom->text());
    styleCompanionButton(m_bottom, CompanionButtonLook::Outlined);
    connect(m_bottom, &QPushButton::clicked, this, [this] { leave(); });

    m_scaffold = new CompanionScaffold(title(), m_area, {m_refresh}, m_bottom);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
    // Has to come last: update() writes to m_view, m_bottom and m_area, which are null until the
    // lines above have run.
    m_watcher.updateNow();
}

CompanionRecordDetailPage::~CompanionRecordDetailPage() = default;

// Dispute leaves the switch by break and takes the final return, as does any value outside the
// enum.
QString CompanionRecordDetailPage::title() const
{
    switch (m_key.kind) {
    case CompanionRecordKind::Payment:
        return QStringLiteral("付款记录详情");
    case CompanionRecordKind::Refund:
        return QStringLiteral("退款记录详情");
    case CompanionRecordKind::Dispute:
        break;
    }
    return QStringLiteral("售后申请详情");
}

CompanionAsyncView *CompanionRecordDetailPage::recordView() const
{
    return m_view;
}

// Runs on each change the watcher reports and once from the constructor. It reads the provider
// through watch(), then brings the back button, the record view and the pull indicator in line
// with the value.
void CompanionRecordDetailPage::update()
{
    const AsyncValue<CompanionRecordDetail> value =
        m_watcher.watch(companionRecordDetailProvider(m_key));
    // A value without an error decides whether the viewer is a dispute's reporter, and a settled
    // error resets that to false. While a load is running with no usable value neither branch
    // applies, so the back button keeps its last wording and target instead of switching back and
    // forth.
    if (const auto *shown = value.valueOrNull(); shown && !value.hasError())
        m_reporter = shown->kind == CompanionRecordKind::Dispute && !shown->viewerIsBuyer();
    else if (value.hasError() && !value.isLoading())
        m_reporter = false;
    const QString back = m_reporter ? QStringLiteral("返回上一页") : QStringLiteral("返回订单");
    m_bottom->setText(back);
    m_bottom->setAccessibleName(back);
    m_view->setValue(
        value, [this](const CompanionRecordDetail &detail) { return build(detail); },
        CompanionReload::KeepShown);
    // Any settled value ends the pull, an error included; otherwise a failed refresh would leave
    // the indicator turning.
    if (!value.isLoading() && m_pulling) {
        m_pulling = false;
        m_area->setRefreshing(false);
    }
}

// A payment or refund is checked against its order, and the order comes from the shared booking
// read. Invalidating the record alone would pair a new record with the old order, so the booking
// goes first. A dispute takes its order from its own reply and needs no booking read.
void CompanionRecordDetailPage::reload()
{
    if (m_key.kind != CompanionRecordKind::Dispute)
        m_container.invalidate(companionBookingProvider(m_key.bookingId));
    m_container.invalidate(companionRecordDetailProvider(m_key));
}

// Makes a new body for each value. Which optional is set picks the branch, while `kind` decides on
// the order panel at the end.
QWidget *CompanionRecordDetailPage::build(const CompanionRecordDetail &detail)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The button of the previous body may still exist at this point. Clearing the pointer keeps
    // setChecking() from writing to it, and only a payment of a scheduled order sets it again.
    m_check = nullptr;
    const CompanionBooking &booking = detail.booking;

    if (detail.payment) {
        const CompanionPayment &payment = *detail.payment;
        const QString status = upper(payment.status);
        // An empty change id counts as none, so the fee type and the change number row below
        // agree.
        const bool changed = payment.changeId && !payment.changeId->isEmpty();
        // Only a result that is still unsettled warns; FAILED, CLOSED and CREATED stay neutral.
        // The tone is chosen from the normalised code, while the label function gets the status as
        // it came.
        const Tone tone =
            (status == QLatin1String("SUCCEEDED") || status == QLatin1String("SUCCESS") ||
             status == QLatin1String("PAID"))
                ? Tone::Success
            : (status == QLatin1String("UNKNOWN") || status == QLatin1String("PENDING"))
                ? Tone::Warning
                : Tone::Neutral;
        column->addWidget(companionSectionPanel(
            QString(), {hero(tone, companionPaymentStatus(payment.status),
                             companionMoney(payment.amountMinor)),
                        new CompanionRecordField(QStringLiteral("付款编号"), payment.id),
                        new CompanionRecordField(QStringLiteral("支付渠道"),
                                                 companionPaymentChannelName(payment.channel)),
                        new CompanionRecordField(QStringLiteral("费用类型"),
                                                 changed ? QStringLiteral("行程变更差额")
                                                         : QStringLiteral("预约服务费用"))}));
        QList<QWidget *> facts;
        if (changed)
            facts.append(new CompanionRecordField(QStringLiteral("变更编号"), *payment.changeId));
        addTime(facts, QStringLiteral("创建时间"), payment.createdAt);
        addTime(facts, QStringLiteral("支付时间"), payment.paidAt);
        addTime(facts, QStringLiteral("更新时间"), payment.updatedAt);
        addTime(facts, QStringLiteral("付款有效期"), payment.expiresAt);
        // With no change id and no times there is nothing to list, and a panel with just a heading
        // is avoided.
        if (!facts.isEmpty())
            column->addWidget(companionSectionPanel(QStringLiteral("付款信息"), facts));
        // The workflow decides both the waiting text and whether the check button is built, so the
        // text doesn't point to a button that isn't there.
        const bool scheduled = booking.workflow == kCompanionScheduledWorkflow;
        QList<QWidget *> result{
            orvatSelectableText(paymentResult(status, scheduled), OrvatTextStyles::bodyMedium)};
        if (scheduled) {
            m_check = new QPushButton;
            m_check->setObjectName(QStringLiteral("companion-record-check"));
            styleCompanionButton(m_check, CompanionButtonLook::Filled);
            connect(m_check, &QPushButton::clicked, this, [this] { queryPayment(); });
            result.append(m_check);
            // A running check reloads the record, so this body may be built in the middle of one.
            // The new button then has to start out disabled and with the busy text, which needs
            // m_check to be set already.
            setChecking(m_checking);
        } else {
            QLabel *note = orvatSelectableText(
                QStringLiteral("当前版本仅支持查看此类订单的付款记录，暂不支持主动核对付款结果。"),
                OrvatTextStyles::bodySmall);
            note->setObjectName(QStringLiteral("companion-record-check-note"));
            result.append(note);
        }
        column->addWidget(companionSectionPanel(QStringLiteral("结果说明"), result));
    } else if (detail.refund) {
        const CompanionRefund &refund = *detail.refund;
        const QString status = upper(refund.status);
        // Unlike a failed payment, a failed refund is a warning, since the platform still has to
        // act on it.
        const Tone tone =
            (status == QLatin1String("SUCCEEDED") || status == QLatin1String("SUCCESS"))
                ? Tone::Success
            : (status == QLatin1String("UNKNOWN") || status == QLatin1String("FAILED"))
                ? Tone::Warning
                : Tone::Neutral;
        column->addWidget(
            companionSectionPanel(QString(), {hero(tone, companionRefundStatus(refund.status),
                                                   companionMoney(refund.amountMinor))}));
        // Absent and empty are folded into one case here, so the tests below need only isEmpty().
        const QString paymentId = refund.paymentId.value_or(QString());
        const QString channel = refund.channel.value_or(QString());
        QList<QWidget *> facts{new CompanionRecordField(QStringLiteral("退款编号"), refund.id)};
        if (!paymentId.isEmpty())
            facts.append(new CompanionRecordField(QStringLiteral("原付款编号"), paymentId));
        if (!channel.isEmpty())
            facts.append(new CompanionRecordField(QStringLiteral("原支付渠道"),
                                                  companionPaymentChannelName(channel)));
        addTime(facts, QStringLiteral("创建时间"), refund.createdAt);
        addTime(facts, QStringLiteral("更新时间"), refund.updatedAt);
        if (!refund.reason.isEmpty())
            facts.append(new CompanionRecordField(QStringLiteral("退款说明"), refund.reason));
        CompanionPanel *info = companionSectionPanel(QStringLiteral("退款信息"), facts);
        if (!paymentId.isEmpty()) {
            auto *open = new QPushButton(QStringLiteral("查看原付款记录"));
            open->setObjectName(QStringLiteral("companion-record-open-payment"));
            open->setAccessibleName(open->text());
            styleCompanionButton(open, CompanionButtonLook::Text);
            // The id is captured by copy: the click comes after build() has returned, when
            // `detail` may no longer exist.
            connect(open, &QPushButton::clicked, this,
                    [this, paymentId] { openPayment(paymentId); });
            info->addChild(open);
        }
        column->addWidget(info);
        column->addWidget(companionSectionPanel(
            QStringLiteral("处理说明"),
            {orvatSelectableText(refundNote(status), OrvatTextStyles::bodyMedium)}));
    } else if (detail.dispute) {
        const CompanionDispute &dispute = *detail.dispute;
        // Dispute statuses are compared as they come, in lower case, without upper(). The head
        // gets an empty amount, because money appears only with a ruling further down.
        const Tone tone = dispute.status == QLatin1String("resolved") ? Tone::Success
                          : dispute.isOpen()                          ? Tone::Warning
                                                                      : Tone::Neutral;
        column->addWidget(
            companionSectionPanel(QString(), {hero(tone, dispute.statusLabel(), QString())}));
        QList<QWidget *> facts{new CompanionRecordField(QStringLiteral("售后编号"), dispute.id)};
        addTime(facts, QStringLiteral("申请时间"), dispute.createdAt);
        addTime(facts, QStringLiteral("更新时间"), dispute.updatedAt);
        facts.append(new CompanionRecordField(QStringLiteral("申请说明"),
                                              dispute.reason.isEmpty()
                                                  ? QStringLiteral("当前记录未提供申请说明。")
                                                  : dispute.reason));
        column->addWidget(companionSectionPanel(QStringLiteral("申请信息"), facts));
        // This list can't end up empty: an open dispute adds the waiting note, and a closed one
        // adds either its resolution text or the placeholder.
        QList<QWidget *> progress;
        if (!dispute.resolutionText.isEmpty())
            progress.append(
                orvatSelectableText(dispute.resolutionText, OrvatTextStyles::bodyMedium));
        if (dispute.isOpen())
            progress.append(orvatSelectableText(
                QStringLiteral("平台正在核实，请保留服务沟通和履约材料。处理结果会在此更新。"),
                OrvatTextStyles::bodySmall));
        else if (dispute.resolutionText.isEmpty())
            progress.append(orvatSelectableText(
                QStringLiteral("当前记录暂未提供处理说明，请刷新查看最新结果。"),
                OrvatTextStyles::bodySmall));
        // The ruled amount is for the buyer, so a reporter sees the progress without it. An absent
        // amount shows nothing, while 0 is a ruling of its own: it shows the amount with the note
        // that no refund was arranged. For 500 the note says instead that a ruling does not mean
        // the money has arrived.
        if (detail.viewerIsBuyer() && dispute.status == QLatin1String("resolved") &&
            dispute.refundMinor) {
            auto *ruling = new QWidget;
            ruling->setObjectName(QStringLiteral("companion-record-ruling"));
            auto *rulingColumn = new QVBoxLayout(ruling);
            rulingColumn->setContentsMargins(0, 0, 0, 0);
            rulingColumn->addWidget(new CompanionRecordField(QStringLiteral("裁定退款金额"),
                                                             companionMoney(*dispute.refundMinor)));
            rulingColumn->addWidget(orvatSelectableText(
                *dispute.refundMinor > 0
                    ? QStringLiteral("裁定不代表退款已到账；到账结果请查看订单中的退款记录。")
                    : QStringLiteral("本次处理未安排退款。"),
                OrvatTextStyles::bodySmall));
            progress.append(ruling);
        }
        column->addWidget(companionSectionPanel(QStringLiteral("处理进度"), progress));
    }

    // A dispute's booking holds just the id and the viewer's role, so this panel would have no
    // title or service time to show.
    if (detail.kind != CompanionRecordKind::Dispute) {
        QList<QWidget *> order{orvatSelectableText(booking.productTitle.isEmpty()
                                                       ? QStringLiteral("服务订单")
                                                       : booking.productTitle,
                                                   OrvatTextStyles::bodyLarge),
                               new CompanionRecordField(QStringLiteral("订单编号"), booking.id)};
        addTime(order, QStringLiteral("服务时间"), booking.startAt);
        auto *owner = companionSectionPanel(QStringLiteral("所属订单"), order);
        owner->setObjectName(QStringLiteral("companion-record-booking"));
        column->addWidget(owner);
    }
    return body;
}

// Keeps the flag, the refresh button and the check button in step, so m_checking should be changed
// through here only. m_check is null before the first record and for bodies without the button;
// the flag is still kept for a later build().
void CompanionRecordDetailPage::setChecking(bool checking)
{
    m_checking = checking;
    m_refresh->setEnabled(!checking);
    if (!m_check)
        return;
    const QString text = checking ? QStringLiteral("⟳ 正在核对") : QStringLiteral("核对付款结果");
    m_check->setText(text);
    // The spoken name leaves out the turning-arrow sign that the visible text carries.
    m_check->setAccessibleName(checking ? QStringLiteral("正在核对") : text);
    m_check->setEnabled(!checking);
}

// The method is public, so it tests the kind itself rather than rely on the button being absent.
// The flag is set before the coroutine starts, so a second click finds it and returns.
void CompanionRecordDetailPage::queryPayment()
{
    if (m_checking || m_key.kind != CompanionRecordKind::Payment)
        return;
    setChecking(true);
    spawn(runPaymentQuery(this), kTag);
}

// Invalidates first and reads the future afterwards; the other way round it could wait for the
// value being replaced. `self` must be alive on entry, and it is not used after the wait. A failed
// load is thrown on to the caller.
QCoro::Task<> CompanionRecordDetailPage::reloadAndWait(QPointer<CompanionRecordDetailPage> self)
{
    self->reload();
    auto pending = self->m_container.read(companionRecordDetailProvider(self->m_key).future());
    co_await std::move(pending);
}

// Reloads the record, checks that it may be queried, asks the repository for the payment and
// reloads again to show the outcome. It is static and holds the page by QPointer, because the page
// can be closed during any of the waits.
QCoro::Task<> CompanionRecordDetailPage::runPaymentQuery(QPointer<CompanionRecordDetailPage> self)
{
    ProviderContainer *container = &self->m_container;
    // The account and the key are copied before the first wait, so later steps compare with the
    // account that started the check and need no page to know the record.
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    const CompanionRecordKey key = self->m_key;
    // True while the page exists and the same account is signed in. The page is tested first, so
    // the container is not read on behalf of a page that is gone.
    const auto current = [&] {
        return self && container->read(sessionIdentityProvider) == identity;
    };
    try {
        // The decision below should rest on a fresh record, as the one on screen may be old.
        auto first = reloadAndWait(self);
        co_await std::move(first);
        if (current()) {
            const CompanionRecordDetail detail =
                co_await container->read(companionRecordDetailProvider(key).future());
            // This throw serves to leave the block: the catch tests current() again and stays
            // silent while it is false.
            if (!current())
                throw std::runtime_error("session changed");
            // The query goes out only for the buyer's own payment with the id from the key.
            // Anything else ends in the catch as an unavailable record.
            if (!detail.viewerIsBuyer() || !detail.payment || detail.payment->id != key.recordId)
                throw CompanionRecordUnavailable();
            // The order was just read again and may differ from the one the button was built for;
            // queryPayment() can also be called without the button.
            if (detail.booking.workflow != kCompanionScheduledWorkflow) {
                self->snack(QStringLiteral("当前版本仅支持查看此类订单的付款记录。"));
            } else {
                const auto repository = container->read(companionRepositoryProvider);
                // The reply itself is dropped. What the page shows comes from the reload that
                // follows, so the record and its order are read anew together.
                auto query = repository->payment(key.recordId);
                co_await std::move(query);
                if (current()) {
                    auto second = reloadAndWait(self);
                    co_await std::move(second);
                    if (current())
                        self->snack(
                            QStringLiteral("已完成付款结果核对，请以最新记录及订单状态为准。"));
                }
            }
        }
    } catch (...) {
        // A result of another account is nobody's to see.
        if (current())
            self->snack(failureText(std::current_exception()));
    }
    // Reached after success, failure and a change of account alike. Only the page is tested, not
    // current(), since a page still open under another account must have its buttons released too.
    if (!self)
        co_return;
    self->setChecking(false);
    // Failed and abandoned checks count as well, as long as the page still exists.
    ++self->m_finishedChecks;
}

// A reporter is not the order's buyer, so the way back is the previous page or the list, not the
// order page.
void CompanionRecordDetailPage::leave()
{
    if (m_reporter) {
        spawn(popOrList(this), kTag);
        return;
    }
    spawn(backToOrder(this, AppRoutes::companionBookingPath(m_key.bookingId)), kTag);
}

// The payment is opened under this page's own booking id, so its page checks it against the same
// order.
void CompanionRecordDetailPage::openPayment(const QString &paymentId)
{
    spawn(pushLocation(this, AppRoutes::companionPaymentDetailPath(m_key.bookingId, paymentId)),
          kTag);
}

void CompanionRecordDetailPage::snack(const QString &text)
{
    OrvatSnackBar::show(this, text);
}

// F5 does what the refresh button does and, like that button, is off while a check runs; the key
// then goes to the base class like any other.
void CompanionRecordDetailPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5 && !m_checking) {
        reload();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvat
