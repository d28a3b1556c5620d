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

QCoro::Task<> pushLocation(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

QString peopleLine(const CompanionBooking &booking)
{
    QString line = QStringLiteral("%1位成人").arg(booking.adults);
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
    if (companionCardIsServicePersonView(booking))
        return {QStringLiteral("约定服务报酬"), booking.providerIncomeMinor};
    if (CompanionStatusGroups::preService().contains(booking.status))
        return {QStringLiteral("预计费用"), booking.payableMinor};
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
    , m_booking(booking)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("companion-booking-card"));
    const bool preService = CompanionStatusGroups::preService().contains(booking.status);

    auto *cover = new CompanionCover(booking.serviceType, booking.coverImageUrl, 88, 120, true);
    auto *title = orvatTextLabel(booking.productTitle, OrvatTextStyles::bodyLarge.withWeight(700));
    title->setWordWrap(true);
    auto *time = orvatTextLabel(companionTime(booking.startAt), OrvatTextStyles::bodySmall);
    auto *people = orvatTextLabel(peopleLine(booking), OrvatTextStyles::bodySmall);
    m_badge = new CompanionBadge(booking.statusLabel(),
                                 preService ? OrvatColors::brand : OrvatColors::text);

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(cover, 0, Qt::AlignTop);
    auto *facts = new QVBoxLayout;
    facts->setSpacing(4);
    facts->addWidget(m_badge, 0, Qt::AlignLeft);
    facts->addWidget(title);
    facts->addWidget(time);
    facts->addWidget(people);
    facts->addStretch(1);
    headerRow->addLayout(facts, 1);

    auto *details = new QWidget;
    auto *detailColumn = new QVBoxLayout(details);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(8);
    if (!booking.providerName.isEmpty()) {
        auto *providerRow = new QHBoxLayout;
        providerRow->setSpacing(8);
        auto *avatar = new FriendAvatar(28);
        avatar->set(booking.providerProfile ? booking.providerProfile->avatarUrl : QString(),
                    booking.providerName);
        avatar->setAccessibleName(QStringLiteral("服务人员头像"));
        m_provider = orvatTextLabel(booking.providerName, OrvatTextStyles::bodyMedium);
        m_provider->setObjectName(QStringLiteral("companion-card-provider"));
        providerRow->addWidget(avatar);
        providerRow->addWidget(m_provider);
        if (booking.status == kCandidateHeld) {
            auto *confirm =
                orvatTextLabel(QStringLiteral("请确认人员"),
                               OrvatTextStyles::bodySmall.withColor(OrvatColors::brand));
            confirm->setObjectName(QStringLiteral("companion-card-confirm-hint"));
            providerRow->addWidget(confirm);
        }
        providerRow->addStretch(1);
        detailColumn->addLayout(providerRow);
    }
    m_amount = orvatTextLabel(companionCardAmount(booking).text(),
                              OrvatTextStyles::bodyMedium.withWeight(600));
    m_amount->setObjectName(QStringLiteral("companion-card-amount"));
    detailColumn->addWidget(m_amount);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_openButton = new QPushButton(companionCardButtonLabel(booking));
    m_openButton->setObjectName(QStringLiteral("companion-card-open"));
    m_openButton->setCursor(Qt::PointingHandCursor);
    const QString destination = companionCardDestination(booking);
    connect(m_openButton, &QPushButton::clicked, this, [this, destination] {
        if (m_open)
            m_open(destination);
    });
    if (allowMessages && booking.can(QStringLiteral("messages"))) {
        m_messages = new QPushButton(QStringLiteral("服务沟通"));
        m_messages->setObjectName(QStringLiteral("companion-card-messages"));
        m_messages->setIcon(QIcon::fromTheme(QStringLiteral("mail-message")));
        m_messages->setCursor(Qt::PointingHandCursor);
        const QString messages = AppRoutes::companionMessagesPath(booking.id);
        connect(m_messages, &QPushButton::clicked, this, [this, messages] {
            spawn(pushLocation(this, messages), QStringLiteral("orvat.companion"));
        });
        buttons->addWidget(m_messages);
    }
    buttons->addStretch(1);
    buttons->addWidget(m_openButton);
    detailColumn->addLayout(buttons);

    auto *split = new QWidget;
    m_split = new QBoxLayout(QBoxLayout::LeftToRight, split);
    m_split->setContentsMargins(0, 0, 0, 0);
    m_split->setSpacing(16);
    m_split->addWidget(header, 3);
    m_split->addWidget(details, 2, Qt::AlignBottom);

    m_panel = new CompanionPanel;
    m_panel->addFullWidthChild(split);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_panel);
}

void CompanionBookingCard::setStacked(bool stacked)
{
    if (stacked == m_stacked)
        return;
    m_stacked = stacked;
    m_split->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void CompanionBookingCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setStacked(event->size().width() < stackBelowWidth);
}

} // namespace orvat
