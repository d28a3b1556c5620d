/*
 * Turns one booking into a card: free functions choose its amount, destination and button wording
 * from the booking's status, viewer role and permitted actions, and the widget shows the results.
 * The constructor builds the whole widget tree once with empty texts and ends in setBooking(),
 * which also serves later rebinding, so both paths fill the card alike. The main button hands the
 * stored callback the destination of the last bind, while the message button navigates by itself.
 * Width decides between a side-by-side and a stacked arrangement, both when measuring and when
 * resizing.
 */
#include "companion_booking_card.h"

#include "app/components/common/text/orvat_text_label.h"
#include "app/components/friend/friend_avatar.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_status_groups.h"
#include "companion_badge.h"
#include "companion_button_look.h"
#include "companion_cover.h"
#include "companion_panel.h"
#include "framework/async/spawn.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

namespace orvat {

namespace {

const QString kCandidateHeld = QStringLiteral("CANDIDATE_HELD");

// Both arguments are taken by value because a reference could dangle once the coroutine suspends;
// the QPointer turns null if the card is destroyed meanwhile.
QCoro::Task<> pushLocation(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

QString peopleLine(const CompanionBooking &booking)
{
    QString line = QStringLiteral("%1位成人").arg(booking.adults);
    // Two adults alone read "2位成人"; with one child the line becomes "2位成人 · 1位儿童". A count of zero
    // children adds nothing.
    if (booking.children > 0)
        line += QStringLiteral(" · %1位儿童").arg(booking.children);
    return line;
}

} // namespace

QString CompanionCardAmount::text() const
{
    return label + QLatin1Char(' ') + companionMoney(amountMinor);
}

bool companionCardIsServicePersonView(const CompanionBooking &booking)
{
    return booking.viewerRole == QLatin1String("provider") || booking.can(QStringLiteral("claim"));
}

CompanionCardAmount companionCardAmount(const CompanionBooking &booking)
{
    // The order of the checks decides. A service person gets their income in any status, and a
    // buyer's booking in a pre-service status shows the payable amount even if paidMinor is
    // already set.
    if (companionCardIsServicePersonView(booking))
        return {QStringLiteral("约定服务报酬"), booking.providerIncomeMinor};
    if (CompanionStatusGroups::preService().contains(booking.status))
        return {QStringLiteral("预计费用"), booking.payableMinor};
    // paidMinor may be absent, so it is dereferenced only behind this test.
    if (booking.paidMinor)
        return {QStringLiteral("累计实付"), *booking.paidMinor};
    return {QStringLiteral("服务费用"), booking.payableMinor};
}

QString companionCardDestination(const CompanionBooking &booking)
{
    if (booking.can(QStringLiteral("claim")))
        return AppRoutes::companionRequestPath(booking.id);
    return AppRoutes::companionBookingPath(booking.id);
}

QString companionCardButtonLabel(const CompanionBooking &booking)
{
    // Tested before the status, so a claimable booking reads "查看需求" even while a candidate is
    // held. companionCardDestination() tests the same permission first, which keeps the wording
    // and the page it opens in step.
    if (booking.can(QStringLiteral("claim")))
        return QStringLiteral("查看需求");
    if (booking.status == kCandidateHeld)
        return companionCardIsServicePersonView(booking) ? QStringLiteral("查看进度")
                                                         : QStringLiteral("查看人员");
    return QStringLiteral("查看详情");
}

CompanionBookingCard::CompanionBookingCard(const CompanionBooking &booking, bool allowMessages,
                                           Open open, QWidget *parent)
    : QWidget(parent)
    , m_allowMessages(allowMessages)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("companion-booking-card"));

    // Height comes before width here: 88 high and 120 wide, with the compact corners.
    m_cover = new CompanionCover(booking.serviceType, booking.coverImageUrl, 88, 120, true);
    m_title = orvatTextLabel(QString(), OrvatTextStyles::bodyLarge.withWeight(700));
    m_title->setWordWrap(true);
    m_time = orvatTextLabel(QString(), OrvatTextStyles::bodySmall);
    m_people = orvatTextLabel(QString(), OrvatTextStyles::bodySmall);
    m_badge = new CompanionBadge(QString());

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(m_cover, 0, Qt::AlignTop);
    auto *facts = new QVBoxLayout;
    facts->setSpacing(4);
    facts->addWidget(m_badge, 0, Qt::AlignLeft);
    facts->addWidget(m_title);
    facts->addWidget(m_time);
    facts->addWidget(m_people);
    facts->addStretch(1);
    headerRow->addLayout(facts, 1);

    auto *details = new QWidget;
    m_details = new QVBoxLayout(details);
    m_details->setContentsMargins(0, 0, 0, 0);
    m_details->setSpacing(8);
    m_providerRow = new QWidget;
    auto *providerRow = new QHBoxLayout(m_providerRow);
    providerRow->setContentsMargins(0, 0, 0, 0);
    providerRow->setSpacing(8);
    m_avatar = new FriendAvatar(28);
    m_avatar->setAccessibleName(QStringLiteral("服务人员头像"));
    m_provider = orvatTextLabel(QString(), OrvatTextStyles::bodyMedium);
    m_provider->setObjectName(QStringLiteral("companion-card-provider"));
    m_confirmHint = orvatTextLabel(QStringLiteral("请确认人员"),
                                   OrvatTextStyles::bodySmall.withColor(OrvatColors::brand));
    m_confirmHint->setObjectName(QStringLiteral("companion-card-confirm-hint"));
    providerRow->addWidget(m_avatar);
    providerRow->addWidget(m_provider);
    providerRow->addWidget(m_confirmHint);
    providerRow->addStretch(1);
    m_details->addWidget(m_providerRow);
    m_amount = orvatTextLabel(QString(), OrvatTextStyles::bodyMedium.withWeight(600));
    m_amount->setObjectName(QStringLiteral("companion-card-amount"));
    m_details->addWidget(m_amount);

    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    m_openButton = new QPushButton;
    m_openButton->setObjectName(QStringLiteral("companion-card-open"));
    styleCompanionButton(m_openButton, CompanionButtonLook::Filled);
    // The destination is read at click time, so after a rebind the same connection opens the new
    // booking. An empty callback makes the click do nothing.
    connect(m_openButton, &QPushButton::clicked, this, [this] {
        if (m_open)
            m_open(m_destination);
    });
    m_messages = new QPushButton(QStringLiteral("服务沟通"));
    m_messages->setObjectName(QStringLiteral("companion-card-messages"));
    m_messages->setIcon(QIcon::fromTheme(QStringLiteral("mail-message")));
    styleCompanionButton(m_messages, CompanionButtonLook::Outlined);
    // The id also comes from the booking bound at the time of the click, and the finished path is
    // copied into the coroutine, so a later rebind cannot change where it goes.
    connect(m_messages, &QPushButton::clicked, this, [this] {
        spawn(pushLocation(this, AppRoutes::companionMessagesPath(m_booking.id)),
              QStringLiteral("orvat.companion"));
    });
    m_buttons->addWidget(m_messages);
    m_buttons->addStretch(1);
    m_buttons->addWidget(m_openButton);
    // The buttons went into a layout that had no widget yet; nesting it here is what gives them
    // `details` as their parent.
    m_details->addLayout(m_buttons);

    auto *split = new QWidget;
    m_split = new QBoxLayout(QBoxLayout::LeftToRight, split);
    m_split->setContentsMargins(0, 0, 0, 0);
    m_split->setSpacing(16);
    // Side by side, the stretch factors share the free width 3 to 2: of 500 pixels about 300 go to
    // the header and 200 to the details, as far as their minimum sizes allow.
    m_split->addWidget(header, 3);
    m_split->addWidget(details, 2, Qt::AlignBottom);

    m_panel = new CompanionPanel;
    m_panel->addFullWidthChild(split);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);

    // Must stay last, since setBooking() writes to nearly every widget created above.
    setBooking(booking);
}

void CompanionBookingCard::setBooking(const CompanionBooking &booking)
{
    // The card keeps its own copy, so booking() and the message button do not depend on the
    // caller's object.
    m_booking = booking;
    const bool preService = CompanionStatusGroups::preService().contains(booking.status);
    m_cover->setSource(booking.serviceType, booking.coverImageUrl);
    m_title->setText(booking.productTitle);
    m_time->setText(companionTime(booking.startAt));
    m_people->setText(peopleLine(booking));
    m_badge->setLabel(booking.statusLabel());
    // Set for both cases, because a reused card still carries the colour of its former booking.
    m_badge->setColor(preService ? OrvatColors::brand : OrvatColors::text);
    showProvider(booking);
    m_amount->setText(companionCardAmount(booking).text());
    m_openButton->setText(companionCardButtonLabel(booking));
    m_destination = companionCardDestination(booking);
    m_messages->setVisible(m_allowMessages && booking.can(QStringLiteral("messages")));
}

QLabel *CompanionBookingCard::providerLabel() const
{
    // isHidden() reports the row's own flag, whereas isVisible() would be false for a card that is
    // not on screen, such as one used only for measuring.
    return m_providerRow->isHidden() ? nullptr : m_provider;
}

QPushButton *CompanionBookingCard::messageButton() const
{
    return m_messages->isHidden() ? nullptr : m_messages;
}

void CompanionBookingCard::showProvider(const CompanionBooking &booking)
{
    const bool known = !booking.providerName.isEmpty();
    m_providerRow->setVisible(known);
    // The former avatar and name stay in the hidden row until a booking with a provider name
    // overwrites them.
    if (!known)
        return;
    m_avatar->set(booking.providerProfile ? booking.providerProfile->avatarUrl : QString(),
                  booking.providerName);
    m_provider->setText(booking.providerName);
    m_confirmHint->setVisible(booking.status == kCandidateHeld);
}

void CompanionBookingCard::setStacked(bool stacked)
{
    // Both callers come here for each width they see; returning early spares a layout pass while
    // the arrangement stays the same.
    if (stacked == m_stacked)
        return;
    m_stacked = stacked;
    m_split->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The layouts above keep the measures of the old arrangement until told.
    m_split->parentWidget()->updateGeometry();
    m_panel->updateGeometry();
}

// Measuring has a lasting effect: the card stays in the arrangement of the last width asked for. A
// width of 519 stacks it and 520 puts the blocks side by side.
int CompanionBookingCard::heightForWidth(int width) const
{
    // Only the arrangement changes, to the one the width will show anyway.
    const_cast<CompanionBookingCard *>(this)->setStacked(width < stackBelowWidth);
    return QWidget::heightForWidth(width);
}

void CompanionBookingCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Settles the arrangement for the real width, whatever width was measured last.
    setStacked(event->size().width() < stackBelowWidth);
}

} // namespace orvat
