/*
 * Shows the chat of one booking: a summary of the order, one page of messages and a line to write
 * in. The constructor builds all widgets once; rebuild() then watches the session, the booking,
 * the message page at m_cursor and the command runner, and hands the values to showSummary(),
 * showMessages() and showSending(). User actions never fill those widgets with data themselves:
 * they change m_cursor or invalidate a provider, and the next rebuild() shows the outcome. Work
 * that waits for an answer runs in static coroutines holding a QPointer to the page, because the
 * page may be closed before the answer comes.
 */
#include "companion_messages_page.h"

#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/detail/orvat_glyphs.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/models/companion/companion_display.h"
#include "app/session/session_store.h"
#include "companion_message_input.h"
#include "companion_message_list.h"
#include "framework/async/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.companion");
// Both the body and the message line go through centred() with this limit, so their edges line up.
// In a window 1000 px wide 280 px are left over, 140 on each side.
constexpr int kMaxColumnWidth = 720;

enum class MessageGlyph { Help, Refresh, Send };

// A round button showing one drawn glyph; its tooltip is its name.
class MessageIconButton : public QPushButton
{
public:
    // The button paints no text, so `name` has to reach the user as tooltip and accessible name;
    // `key` becomes the object name.
    MessageIconButton(MessageGlyph glyph, const QString &name, const QString &key)
        : m_glyph(glyph)
    {
        setObjectName(key);
        setAccessibleName(name);
        setToolTip(name);
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // The base class is not called, so nothing of the style's own button appears. Disabled,
    // pressed and focused states are visible only as far as they are painted here.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of 1 px leaves room for the focus ring, which is drawn on the same ellipse: a
        // pen of 1.5 px reaches 0.75 px outwards and would be cut off at the widget's edge.
        const QRectF round = QRectF(rect()).adjusted(1, 1, -1, -1);
        const bool filled = m_glyph == MessageGlyph::Send;
        QColor ink = isEnabled() ? OrvatColors::text : OrvatColors::secondaryText;
        painter.setPen(Qt::NoPen);
        if (filled) {
            painter.setBrush(isEnabled() ? OrvatColors::brand
                                         : OrvatColors::withOpacity(OrvatColors::text, 0.12));
            ink = isEnabled() ? OrvatColors::surface : OrvatColors::secondaryText;
        } else {
            // The unfilled discs darken from 6 % to 12 % while held down; the filled one changes
            // only with the enabled state.
            painter.setBrush(OrvatColors::withOpacity(OrvatColors::text, isDown() ? 0.12 : 0.06));
        }
        painter.drawEllipse(round);
        painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // With the fixed side of 40 px this is a square of 16 px, from 12 to 28 on both axes. The
        // refresh glyph does not use it: its own inset of 8 gives it 24 px.
        const QRectF box = QRectF(rect()).adjusted(12, 12, -12, -12);
        switch (m_glyph) {
        // QPainter counts arc angles in sixteenths of a degree, counter-clockwise from three
        // o'clock, so a span of 180 * 16 = 2880 from 0 is the upper half of the ellipse.
        case MessageGlyph::Help: {
            // A headset: the band over the head and the two ear pieces.
            painter.drawArc(box.adjusted(0, 0, 0, 4), 0, 180 * 16);
            painter.setBrush(ink);
            painter.drawRoundedRect(QRectF(box.left() - 1, box.center().y(), 4, 7), 1.5, 1.5);
            painter.drawRoundedRect(QRectF(box.right() - 3, box.center().y(), 4, 7), 1.5, 1.5);
            break;
        }
        case MessageGlyph::Refresh:
            paintOrvatGlyph(painter, OrvatGlyph::Refresh, QRectF(rect()).adjusted(8, 8, -8, -8),
                            ink);
            break;
        case MessageGlyph::Send: {
            // A paper plane pointing right.
            QPainterPath plane;
            // In numbers the outline runs (12, 13), (28, 20), (12, 27) and back to the notch at
            // (15, 20). The brush is off, so the plane is a line drawing, and the last line adds
            // the fold from the notch to the centre.
            plane.moveTo(box.left(), box.top() + 1);
            plane.lineTo(box.right(), box.center().y());
            plane.lineTo(box.left(), box.bottom() - 1);
            plane.lineTo(box.left() + 3, box.center().y());
            plane.closeSubpath();
            painter.drawPath(plane);
            painter.drawLine(QPointF(box.left() + 3, box.center().y()),
                             QPointF(box.center().x(), box.center().y()));
            break;
        }
        }
        // The ring must differ from the disc it surrounds: a ring in the brand colour would vanish
        // on the brand-coloured send button, so that one gets the text colour.
        if (hasFocus()) {
            painter.setPen(QPen(filled ? OrvatColors::text : OrvatColors::brand, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(round);
        }
    }

private:
    MessageGlyph m_glyph;
};

// `child` in a column of at most 720 px, centred.
QWidget *centred(QWidget *child)
{
    // The holder has no parent yet; the layout it is put into takes it over, and `child` becomes
    // its child through the row. The row gives the child all the width up to its maximum and
    // leaves the rest evenly at both sides.
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    child->setMaximumWidth(kMaxColumnWidth);
    row->addWidget(child, 1);
    return holder;
}

// Both parameters are taken by value, since a coroutine keeps them in its frame while it is
// suspended: the location outlives the caller's string, and the pointer turns null if the page is
// destroyed.
QCoro::Task<> pushLocation(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

} // namespace

// Nothing is loaded here: texts start empty and the message line starts disabled. After this, only
// texts, rows, the current pages of the two stacks and the enabled states change.
CompanionMessagesPage::CompanionMessagesPage(QString bookingId, QWidget *parent)
    : ConsumerWidget(parent)
    , m_bookingId(std::move(bookingId))
{
    setObjectName(QStringLiteral("companion-messages-page"));

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("companion-messages-column"));
    auto *stack = new QVBoxLayout(column);
    // The column has no side margins, so the list can use the full width. The summary and the note
    // bring their own 16 px, which equals the list's sideInset.
    stack->setContentsMargins(0, 12, 0, 0);
    stack->setSpacing(8);
    auto *summaryHolder = new QWidget;
    auto *summaryMargins = new QVBoxLayout(summaryHolder);
    summaryMargins->setContentsMargins(16, 0, 16, 0);
    summaryMargins->addWidget(buildSummary());
    stack->addWidget(summaryHolder);
    QLabel *note = orvatTextLabel(
        QStringLiteral("改期、加时和退款请在预约中提交确认；聊天内容不会直接修改订单。"),
        OrvatTextStyles::bodySmall);
    note->setObjectName(QStringLiteral("companion-messages-note"));
    note->setContentsMargins(16, 0, 16, 0);
    stack->addWidget(note);

    m_messages = new QStackedWidget;
    m_messages->setObjectName(QStringLiteral("companion-messages-area"));
    m_spinner = new QWidget;
    m_spinner->setObjectName(QStringLiteral("companion-messages-loading"));
    auto *spinnerColumn = new QVBoxLayout(m_spinner);
    auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 28);
    spinner->setAccessibleName(QStringLiteral("正在加载"));
    spinnerColumn->addWidget(spinner, 0, Qt::AlignCenter);
    m_errorText = orvatTextLabel(QString(), OrvatTextStyles::bodyMedium);
    m_errorText->setObjectName(QStringLiteral("companion-messages-error-text"));
    auto *retry = new QPushButton(QStringLiteral("重新加载"));
    retry->setObjectName(QStringLiteral("companion-messages-retry"));
    styleCompanionButton(retry, CompanionButtonLook::Text);
    // The query is put together at the click, so the retry concerns the page m_cursor points to
    // then, not the one the screen opened with.
    connect(retry, &QPushButton::clicked, this, [this] {
        container().invalidate(
            companionMessagesProvider(CompanionMessagesQuery{m_bookingId, m_cursor}));
    });
    auto *errorPanel = new CompanionPanel;
    errorPanel->addFullWidthChild(m_errorText);
    errorPanel->addChild(retry);
    m_errorPanel = new QWidget;
    m_errorPanel->setObjectName(QStringLiteral("companion-messages-error"));
    auto *errorColumn = new QVBoxLayout(m_errorPanel);
    errorColumn->setContentsMargins(16, 8, 16, 8);
    errorColumn->addWidget(errorPanel);
    // The stretch takes the spare height, which keeps the error panel at the top of the area.
    errorColumn->addStretch(1);
    m_list = new CompanionMessageListView;
    connect(m_list, &CompanionMessageListView::latestRequested, this,
            [this] { showPage(std::nullopt); });
    // The cursor of the earlier page is looked up in the page now held by the provider, so no
    // second copy has to be kept in step. Without a value or a nextCursor the request does
    // nothing.
    connect(m_list, &CompanionMessageListView::earlierRequested, this, [this] {
        const auto page =
            read(companionMessagesProvider(CompanionMessagesQuery{m_bookingId, m_cursor}));
        if (const CompanionPage<CompanionMessage> *shown = page.valueOrNull();
            shown && shown->nextCursor)
            showPage(*shown->nextCursor);
    });
    connect(m_list, &CompanionMessageListView::refreshRequested, this,
            [this] { spawn(refreshOnce(this), kTag); });
    // showMessages() chooses among these by pointer, so their order matters only for the start: a
    // QStackedWidget shows the first widget added, here the spinner.
    m_messages->addWidget(m_spinner);
    m_messages->addWidget(m_errorPanel);
    m_messages->addWidget(m_list);
    stack->addWidget(m_messages, 1);

    // The line below: the notice while sending is not possible, the field and "发送".
    auto *bottom = new QWidget;
    bottom->setObjectName(QStringLiteral("companion-messages-composer"));
    auto *bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(16, 8, 16, 8);
    bottomColumn->setSpacing(6);
    m_notice = orvatTextLabel(QString(), OrvatTextStyles::bodySmall);
    m_notice->setObjectName(QStringLiteral("companion-messages-send-notice"));
    m_notice->hide();
    bottomColumn->addWidget(m_notice);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    m_input = new CompanionMessageInput;
    // The field and the button stay closed until showSending() has seen a booking that allows
    // messages.
    m_input->setEnabled(false);
    // The field and the button both lead to send(). The field stays enabled while a message is on
    // its way, so send() has to check for itself whether sending is allowed.
    connect(m_input, &CompanionMessageInput::submitted, this, &CompanionMessagesPage::send);
    m_sendButton = new MessageIconButton(MessageGlyph::Send, QStringLiteral("发送"),
                                         QStringLiteral("companion-message-send"));
    m_sendButton->setEnabled(false);
    connect(m_sendButton, &QPushButton::clicked, this, &CompanionMessagesPage::send);
    // Field and button share the lower edge, so the button stays at the bottom when the field is
    // the taller of the two.
    line->addWidget(m_input, 1, Qt::AlignBottom);
    line->addWidget(m_sendButton, 0, Qt::AlignBottom);
    bottomColumn->addLayout(line);

    auto *help = new MessageIconButton(MessageGlyph::Help, QStringLiteral("联系平台客服"),
                                       QStringLiteral("companion-messages-help"));
    connect(help, &QPushButton::clicked, this, [this] { open(AppRoutes::mineHelp); });
    auto *refreshButton = new MessageIconButton(MessageGlyph::Refresh, QStringLiteral("刷新消息"),
                                                QStringLiteral("companion-messages-refresh"));
    connect(refreshButton, &QPushButton::clicked, this, [this] { spawn(refreshOnce(this), kTag); });

    // The list takes every spare pixel; the line below keeps its own height.
    QWidget *body = centred(column);
    body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The round buttons fill their whole box: set them off from each other
    // and from the window's edge.
    auto *actions = new QWidget;
    actions->setObjectName(QStringLiteral("companion-messages-actions"));
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 12, 0);
    actionRow->setSpacing(8);
    actionRow->addWidget(help);
    actionRow->addWidget(refreshButton);
    m_scaffold =
        new CompanionScaffold(QStringLiteral("服务沟通"), body, {actions}, centred(bottom));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

CompanionMessagesPage::~CompanionMessagesPage() = default;

// Makes the three states of the summary and returns their stack without a parent; the caller's
// layout takes it over. It also sets m_summary, m_summaryRow, m_summaryTitle and m_summaryLine,
// which showSummary() uses without a null check, so it must run before the first rebuild().
QWidget *CompanionMessagesPage::buildSummary()
{
    m_summary = new QStackedWidget;
    m_summary->setObjectName(QStringLiteral("companion-messages-summary"));

    auto *placeholder = new QWidget;
    placeholder->setObjectName(QStringLiteral("companion-messages-summary-loading"));
    placeholder->setFixedHeight(4);
    placeholder->setAccessibleName(QStringLiteral("正在加载预约信息"));

    m_summaryRow = new QPushButton;
    m_summaryRow->setObjectName(QStringLiteral("companion-messages-summary-row"));
    m_summaryRow->setCursor(Qt::PointingHandCursor);
    m_summaryRow->setFlat(true);
    m_summaryRow->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; border: 1px solid %1; border-radius: 12px;"
                       " background: %2; padding: 0; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:focus { border: 2px solid %4; }")
            .arg(OrvatColors::outline.name(), OrvatColors::surface.name(),
                 OrvatColors::brandTint.name(), OrvatColors::brand.name()));
    auto *rowLayout = new QHBoxLayout(m_summaryRow);
    rowLayout->setContentsMargins(14, 10, 8, 10);
    rowLayout->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_summaryTitle = orvatTextLabel(QString(), OrvatTextStyles::titleMedium);
    m_summaryTitle->setObjectName(QStringLiteral("companion-messages-summary-title"));
    m_summaryLine = orvatTextLabel(QString(), OrvatTextStyles::bodySmall);
    m_summaryLine->setObjectName(QStringLiteral("companion-messages-summary-line"));
    for (QLabel *label : {m_summaryTitle, m_summaryLine}) {
        // Mouse events over the texts go to the row button beneath them, so the row reacts as one
        // target.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    rowLayout->addLayout(texts, 1);
    auto *openOrder = new QPushButton(QStringLiteral("查看订单"));
    openOrder->setObjectName(QStringLiteral("companion-messages-open-booking"));
    styleCompanionButton(openOrder, CompanionButtonLook::Text);
    rowLayout->addWidget(openOrder, 0, Qt::AlignVCenter);
    // Row and inner button share this action. A click on the inner button is consumed there and
    // does not reach the row as well, so the booking is opened once.
    const auto openBooking = [this] { open(AppRoutes::companionBookingPath(m_bookingId)); };
    connect(m_summaryRow, &QPushButton::clicked, this, openBooking);
    connect(openOrder, &QPushButton::clicked, this, openBooking);

    auto *failed = new QWidget;
    failed->setObjectName(QStringLiteral("companion-messages-summary-error"));
    auto *failedRow = new QHBoxLayout(failed);
    failedRow->setContentsMargins(0, 0, 0, 0);
    failedRow->addWidget(
        orvatTextLabel(QStringLiteral("预约信息暂时无法加载"), OrvatTextStyles::bodyMedium), 1);
    auto *retry = new QPushButton(QStringLiteral("重试预约"));
    retry->setObjectName(QStringLiteral("companion-messages-retry-booking"));
    styleCompanionButton(retry, CompanionButtonLook::Text);
    // Only the booking is read again; the messages have their own retry.
    connect(retry, &QPushButton::clicked, this,
            [this] { container().invalidate(companionBookingProvider(m_bookingId)); });
    failedRow->addWidget(retry);

    // showSummary() selects these by number: 0 is the placeholder, 1 the order's row, 2 the
    // failure. Whoever changes the order here must change the numbers there.
    m_summary->addWidget(placeholder);
    m_summary->addWidget(m_summaryRow);
    m_summary->addWidget(failed);
    return m_summary;
}

bool CompanionMessagesPage::canSend(const AsyncValue<CompanionBooking> &booking)
{
    // This test comes before the look at the value because a reload may still carry the former
    // booking, and a permission read from that one does not count.
    if (booking.isLoading() || booking.hasError())
        return false;
    const CompanionBooking *shown = booking.valueOrNull();
    return shown && shown->can(QStringLiteral("messages"));
}

QString CompanionMessagesPage::senderLabel(const QObject *context, const CompanionMessage &message)
{
    UserNameQuery query;
    bool parsed = false;
    // The id goes through a number and back, which gives it one spelling: " 007 " becomes "7". An
    // empty id, or one that is no decimal number within 64 bits, leaves the query without a user
    // id.
    const qint64 id = message.senderId.trimmed().toLongLong(&parsed);
    if (parsed)
        query.userId = QString::number(id);
    // The trim on the result makes a name of nothing but spaces count as blank, so the general
    // label is used for it.
    const QString name = userName(context, message.senderName.trimmed(), query).trimmed();
    return name.isEmpty() ? QStringLiteral("服务参与人") : name;
}

QWidget *CompanionMessagesPage::shownMessageState() const
{
    return m_messages->currentWidget();
}

QString CompanionMessagesPage::messageErrorText() const
{
    // m_errorText keeps the text of the last failure after the area has moved on, so the text
    // counts only while the error panel is the current widget.
    return m_messages->currentWidget() == m_errorPanel ? m_errorText->text() : QString();
}

// A page can be shown many times, and m_namesFollowed keeps that from adding a connection each
// time. If no scope is found, the flag stays false and the next show event tries again.
void CompanionMessagesPage::showEvent(QShowEvent *event)
{
    ConsumerWidget::showEvent(event);
    // Only now is the page inside the window's scope of shown names.
    if (!m_namesFollowed) {
        if (UserDisplayNameData *names = userDisplayNameData(this)) {
            // rebuild() does not watch the names, so a change has to ask for an update; rowsOf()
            // then works out each sender label afresh.
            connect(names, &UserDisplayNameData::changed, this,
                    [this] { watcher().scheduleUpdate(); });
            m_namesFollowed = true;
        }
    }
}

void CompanionMessagesPage::rebuild()
{
    // This must be set before showMessages(), because rowsOf() compares senders with it. Without a
    // signed-in user it is empty.
    m_ownId = watch(sessionIdentityProvider).userId.value_or(QString());
    const AsyncValue<CompanionBooking> booking = watch(companionBookingProvider(m_bookingId));
    // The query contains m_cursor, so a change of cursor takes effect only when this method runs
    // again.
    const AsyncValue<CompanionPage<CompanionMessage>> page =
        watch(companionMessagesProvider(CompanionMessagesQuery{m_bookingId, m_cursor}));
    // The runner is not this page's alone, so a command started elsewhere also holds back the send
    // button.
    const bool runnerBusy = watch(companionCommandsProvider).isLoading();
    showSummary(booking);
    showMessages(page);
    showSending(booking, runnerBusy);
}

void CompanionMessagesPage::showSummary(const AsyncValue<CompanionBooking> &booking)
{
    const CompanionBooking *shown = booking.valueOrNull();
    // An error counts only once no new attempt is running. During a retry the code goes on to the
    // former booking if there is one, else to the placeholder.
    if (booking.hasError() && !booking.isLoading()) {
        m_summary->setCurrentIndex(2);
        return;
    }
    if (!shown) {
        m_summary->setCurrentIndex(0);
        return;
    }
    const QString title =
        shown->productTitle.trimmed().isEmpty() ? QStringLiteral("当前预约") : shown->productTitle;
    const QString line =
        shown->statusLabel() + QStringLiteral(" · ") + companionTime(shown->startAt);
    m_summaryTitle->setText(title);
    m_summaryLine->setText(line);
    // The row button has no text of its own, only labels laid over it, so a screen reader needs
    // the title and the line set on the button.
    m_summaryRow->setAccessibleName(title);
    m_summaryRow->setAccessibleDescription(line);
    m_summary->setCurrentIndex(1);
}

void CompanionMessagesPage::showMessages(const AsyncValue<CompanionPage<CompanionMessage>> &page)
{
    // As in the summary, an old error does not hide the area while a retry runs: the former page
    // or the spinner is shown instead.
    if (page.hasError() && !page.isLoading()) {
        m_errorText->setText(companionErrorText(page.error()));
        m_messages->setCurrentWidget(m_errorPanel);
        return;
    }
    const CompanionPage<CompanionMessage> *shown = page.valueOrNull();
    if (!shown) {
        m_messages->setCurrentWidget(m_spinner);
        return;
    }
    // A reload keeps the page on screen until its answer arrives.
    m_list->setRows(rowsOf(*shown));
    m_messages->setCurrentWidget(m_list);
}

// The rows come in a fixed order: the way back to the newest page, the messages or the empty row,
// the way to earlier ones. An earlier page with two messages and a nextCursor gives 1 + 2 + 1 = 4
// rows; an empty newest page without a nextCursor gives the empty row alone.
QList<CompanionMessageRow>
CompanionMessagesPage::rowsOf(const CompanionPage<CompanionMessage> &page) const
{
    QList<CompanionMessageRow> rows;
    if (m_cursor)
        rows.append({CompanionMessageRow::Kind::Latest, {}, false, {}});
    if (page.items.isEmpty())
        rows.append({CompanionMessageRow::Kind::Empty, {}, false, {}});
    for (const CompanionMessage &message : page.items) {
        // Without the first test, a message with an empty sender id would count as the user's own
        // whenever nobody is signed in.
        const bool own = !m_ownId.isEmpty() && message.senderId == m_ownId;
        rows.append({CompanionMessageRow::Kind::Message, message, own,
                     own ? QStringLiteral("我") : senderLabel(this, message)});
    }
    if (page.nextCursor)
        rows.append({CompanionMessageRow::Kind::Earlier, {}, false, {}});
    return rows;
}

void CompanionMessagesPage::showSending(const AsyncValue<CompanionBooking> &booking,
                                        bool runnerBusy)
{
    // The notice and both controls follow from this one answer. Loading is asked before the error
    // when the text is chosen, so a retry after a failure reads as checking, not as failed.
    const bool possible = canSend(booking);
    if (!possible)
        m_notice->setText(
            booking.isLoading() ? QStringLiteral("正在确认预约状态，暂时无法发送消息。")
            : booking.hasError()
                ? QStringLiteral("预约状态未能更新，发送已暂停，请重试或联系平台客服。")
                : QStringLiteral("当前不可发送消息，请返回预约查看权限或联系平台客服。"));
    m_notice->setVisible(!possible);
    // The field stays open while a message is on its way, so typing goes on.
    m_input->setEnabled(possible);
    // m_sending covers this page's own message from send() to the end of sendOnce(); runnerBusy
    // covers any command the runner is working on.
    m_sendButton->setEnabled(possible && !m_sending && !runnerBusy);
}

// Asking for the page already shown does nothing, and two empty cursors are equal, so this holds
// for the newest page too. Otherwise the rebuild runs at once with the new query. The cursors
// passed on the way are not kept, hence the single step back to the newest page.
void CompanionMessagesPage::showPage(std::optional<QString> cursor)
{
    if (cursor == m_cursor)
        return;
    m_cursor = std::move(cursor);
    watcher().updateNow();
}

void CompanionMessagesPage::send()
{
    // The state is read afresh instead of being taken from the button, as the field can submit
    // while the button is disabled.
    if (m_sending || read(companionCommandsProvider).isLoading() ||
        !canSend(read(companionBookingProvider(m_bookingId))))
        return;
    const QString text = m_input->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    // The flag is set before the coroutine starts, so a second submit finds it and returns. No
    // rebuild happens here, which is why the button is disabled by hand.
    m_sending = true;
    m_sendButton->setEnabled(false);
    spawn(sendOnce(this, text), kTag);
}

// Everything needed after the wait is copied or reached through `self`, which is tested again once
// the command has ended, since the page may be gone by then.
QCoro::Task<> CompanionMessagesPage::sendOnce(QPointer<CompanionMessagesPage> self, QString text)
{
    if (!self)
        co_return;
    CompanionCommands &commands = self->read(companionCommandsProvider.notifier());
    const std::shared_ptr<CompanionRepository> repository = self->read(companionRepositoryProvider);
    const QString bookingId = self->m_bookingId;
    OrderedJson body = OrderedJson::object();
    body["text"] = toStdString(text);
    // The closure owns its copies of the repository pointer, the booking id and the text and does
    // not touch the page, so sending does not depend on the page staying open. The key comes from
    // execute().
    const auto run = [repository, bookingId, text](QString key) {
        return repository->sendMessage(bookingId, text, std::move(key));
    };
    auto running = commands.execute(QStringLiteral("message-") + bookingId, body, run);
    const auto sent = co_await std::move(running);
    if (!self)
        co_return;
    // Without success the text stays in the field and can be sent again.
    if (sent) {
        // Only what was sent goes; text typed meanwhile stays.
        if (self->m_input->toPlainText().trimmed() == text)
            self->m_input->clear();
        // Back on the newest page before reloading, so the earlier page the
        // reader left is dropped rather than read again.
        self->m_cursor.reset();
        self->watcher().updateNow();
        // The provider is named without a query here, so this reaches beyond the one page now
        // shown. It follows updateNow(), which has already moved the page to the newest query.
        self->container().invalidate(companionMessagesProvider);
    }
    // Success and failure both pass here; the update lets showSending() open the button again.
    self->m_sending = false;
    self->watcher().updateNow();
}

QCoro::Task<> CompanionMessagesPage::refresh()
{
    return refreshOnce(this);
}

QCoro::Task<> CompanionMessagesPage::refreshOnce(QPointer<CompanionMessagesPage> self)
{
    if (!self)
        co_return;
    ProviderContainer &container = self->container();
    // The query is copied before the first wait, so turning the page meanwhile does not change
    // which page is waited for.
    const CompanionMessagesQuery query{self->m_bookingId, self->m_cursor};
    const QString bookingId = self->m_bookingId;
    container.invalidate(companionMessagesProvider(query));
    container.invalidate(companionBookingProvider(bookingId));
    // Both futures are fetched before either is awaited, so the two reads run side by side rather
    // than one after the other.
    auto messages = container.read(companionMessagesProvider(query).future());
    auto booking = container.read(companionBookingProvider(bookingId).future());
    try {
        co_await std::move(messages);
    } catch (...) {
        // The page shows the failure itself.
    }
    // A separate try block, so the booking is awaited even when the messages have failed. The page
    // is not touched after the first wait, so `self` needs no second test.
    try {
        co_await std::move(booking);
    } catch (...) {
        // The page shows the failure itself.
    }
}

// Returns at once; the navigation goes on in the spawned task.
void CompanionMessagesPage::open(const QString &location)
{
    spawn(pushLocation(this, location), kTag);
}

} // namespace orvat
