#include "companion_provider_request_card.h"

#include "app/components/common/text/orvat_text_label.h"
#include "app/components/companion/companion_badge.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_cover.h"
#include "app/components/companion/companion_panel.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_provider_display.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace orvat {

namespace {

// Only titles wrap: a short fact line keeps to one line, so a row's height
// does not depend on a width guessed before it is laid out.
QLabel *line(const QString &text, const OrvatTextStyle &style, const char *name, bool wraps = false)
{
    QLabel *label = orvatTextLabel(text, style);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(wraps);
    if (!wraps)
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setAccessibleName(text);
    return label;
}

} // namespace

// The money beside its button, or the button under the money: placed by
// hand, so a row measured before it is laid out (or while hidden) gets the
// height it will have at that width.
class CompanionProviderRequestCard::MoneyLine : public QWidget
{
public:
    static constexpr int gap = 8;
    // The panel's padding on both sides: the card is this much wider.
    static constexpr int cardExtra = 2 * 16;

    MoneyLine(QWidget *money, QPushButton *button, const qreal *textScale)
        : m_money(money)
        , m_button(button)
        , m_textScale(textScale)
    {
        money->setParent(this);
        button->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    bool stackedAt(int width) const
    {
        return CompanionProviderRequestCard::stacksAt(width + cardExtra, *m_textScale);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int money = m_money->sizeHint().height();
        const int button = m_button->sizeHint().height();
        return stackedAt(width) ? money + gap + button : std::max(money, button);
    }
    QSize sizeHint() const override
    {
        const QSize money = m_money->sizeHint();
        const QSize button = m_button->sizeHint();
        return {money.width() + gap + button.width(), std::max(money.height(), button.height())};
    }
    QSize minimumSizeHint() const override
    {
        return {std::max(m_money->minimumSizeHint().width(), m_button->sizeHint().width()),
                heightForWidth(0)};
    }

    void place()
    {
        const QSize button = m_button->sizeHint();
        const int moneyHeight = m_money->sizeHint().height();
        if (stackedAt(width())) {
            m_money->setGeometry(0, 0, width(), moneyHeight);
            m_button->setGeometry(0, moneyHeight + gap, button.width(), button.height());
        } else {
            const int row = std::max(moneyHeight, button.height());
            m_money->setGeometry(0, (row - moneyHeight) / 2, width() - button.width() - gap,
                                 moneyHeight);
            m_button->setGeometry(width() - button.width(), (row - button.height()) / 2,
                                  button.width(), button.height());
        }
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    QWidget *m_money;
    QPushButton *m_button;
    const qreal *m_textScale;
};

CompanionProviderTripSummary::CompanionProviderTripSummary(const CompanionBooking &booking,
                                                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("companion-provider-trip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *cover = new CompanionCover(booking.serviceType, booking.coverImageUrl, coverHeight,
                                     coverHeight, true);
    row->addWidget(cover, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    const QString title =
        booking.productTitle.isEmpty() ? QStringLiteral("服务订单") : booking.productTitle;
    column->addWidget(line(title, OrvatTextStyles::bodyLarge.withWeight(700),
                           "companion-provider-trip-title", true));
    m_lines << title;
    const QString date = companionServiceDate(booking.startAt);
    column->addWidget(line(date, OrvatTextStyles::bodyMedium, "companion-provider-trip-date"));
    m_lines << date;
    const QString time = timeLine(booking);
    column->addWidget(line(time, OrvatTextStyles::bodySmall, "companion-provider-trip-time"));
    m_lines << time;
    const QString people = companionServicePeople(booking);
    column->addWidget(line(people, OrvatTextStyles::bodySmall, "companion-provider-trip-people"));
    m_lines << people;
    if (!booking.locationName.isEmpty()) {
        column->addWidget(line(booking.locationName, OrvatTextStyles::bodySmall,
                               "companion-provider-trip-location"));
        m_lines << booking.locationName;
    }
    column->addStretch(1);
    row->addLayout(column, 1);
    setAccessibleName(m_lines.join(QStringLiteral("，")));
}

QString CompanionProviderTripSummary::timeLine(const CompanionBooking &booking)
{
    QString text = companionServiceClock(booking.startAt) + QStringLiteral(" – ") +
                   companionServiceClock(booking.endAt);
    const QString hours = companionServiceHours(booking);
    if (!hours.isEmpty())
        text += QStringLiteral(" · ") + hours;
    return text;
}

QStringList CompanionProviderTripSummary::lines() const
{
    return m_lines;
}

CompanionProviderRequestCard::CompanionProviderRequestCard(bool available, Tap tap, QWidget *parent)
    : QWidget(parent)
    , m_available(available)
    , m_tap(std::move(tap))
{
    setObjectName(QStringLiteral("companion-provider-request-card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
}

CompanionProviderRequestCard::CompanionProviderRequestCard(const CompanionBooking &booking,
                                                           bool available, Tap tap, QWidget *parent)
    : CompanionProviderRequestCard(available, std::move(tap), parent)
{
    setBooking(booking);
}

void CompanionProviderRequestCard::setBooking(const CompanionBooking &booking)
{
    if (m_content && booking == m_booking)
        return;
    m_booking = booking;
    rebuild();
}

bool CompanionProviderRequestCard::stacksAt(int width, qreal textScale)
{
    return width < stackBelowWidth || 14 * textScale > 18;
}

void CompanionProviderRequestCard::setTextScale(qreal textScale)
{
    m_textScale = textScale;
    relayout();
}

QStringList CompanionProviderRequestCard::badgeTexts() const
{
    return m_badges;
}

void CompanionProviderRequestCard::rebuild()
{
    delete m_content;
    m_badges.clear();
    const CompanionBooking &booking = m_booking;
    m_summary = new CompanionProviderTripSummary(booking);

    auto *panel = new CompanionPanel;
    panel->addFullWidthChild(m_summary);
    if (!booking.serviceLabel.isEmpty() || booking.children > 0) {
        auto *badges = new QWidget;
        badges->setObjectName(QStringLiteral("companion-provider-card-badges"));
        auto *row = new QHBoxLayout(badges);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        if (!booking.serviceLabel.isEmpty()) {
            row->addWidget(new CompanionBadge(booking.serviceLabel, OrvatColors::secondaryText));
            m_badges << booking.serviceLabel;
        }
        if (booking.children > 0) {
            const QString guardian = QStringLiteral("儿童需监护人同行");
            row->addWidget(new CompanionBadge(guardian, OrvatColors::secondaryText));
            m_badges << guardian;
        }
        row->addStretch(1);
        panel->addFullWidthChild(badges);
    }
    m_status = new CompanionBadge(booking.statusLabel(), OrvatColors::brand);
    m_status->setObjectName(QStringLiteral("companion-provider-card-status"));
    auto *statusRow = new QWidget;
    auto *statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addStretch(1);
    statusLayout->addWidget(m_status);
    panel->addFullWidthChild(statusRow);

    auto *moneyBox = new QWidget;
    auto *money = new QVBoxLayout(moneyBox);
    money->setContentsMargins(0, 0, 0, 0);
    money->setSpacing(2);
    const QString label =
        m_available ? QStringLiteral("预计服务收入") : QStringLiteral("本段服务报酬");
    money->addWidget(
        line(label, OrvatTextStyles::bodySmall, "companion-provider-card-money-label"));
    m_money = line(companionMoney(booking.providerIncomeMinor),
                   OrvatTextStyles::titleMedium.withColor(OrvatColors::brand),
                   "companion-provider-card-money");
    m_money->setAccessibleName(label + QLatin1Char(' ') + m_money->text());
    money->addWidget(m_money);

    m_open = new QPushButton(m_available ? QStringLiteral("查看需求") : QStringLiteral("查看订单"));
    m_open->setObjectName(QStringLiteral("companion-provider-card-open"));
    m_open->setAccessibleName(m_open->text());
    styleCompanionButton(m_open, CompanionButtonLook::Filled);
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_tap)
            m_tap(m_booking);
    });

    m_moneyLine = new MoneyLine(moneyBox, m_open, &m_textScale);
    panel->addFullWidthChild(m_moneyLine);

    m_content = panel;
    layout()->addWidget(panel);
    const QString title =
        booking.productTitle.isEmpty() ? QStringLiteral("服务订单") : booking.productTitle;
    setAccessibleName(title + QStringLiteral("，") + booking.statusLabel());
    relayout();
}

void CompanionProviderRequestCard::relayout()
{
    if (!m_moneyLine)
        return;
    m_stacked = stacksAt(width(), m_textScale);
    m_moneyLine->updateGeometry();
    m_moneyLine->place();
}

void CompanionProviderRequestCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

} // namespace orvat
