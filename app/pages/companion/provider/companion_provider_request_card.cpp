/*
 * Shows one order as a card that a scrolling list can reuse. The constructor builds the widgets
 * once, and setBooking refills them, hides what the order does not have and discards cached
 * measures. The money and its button stand side by side or stacked, depending on card width and
 * text scale; one static rule decides this both for the card and for the line that holds them.
 * That line reads the scale through a pointer into the card and is placed again after each change
 * of booking, scale or width.
 */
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
#include <array>

namespace orvat {

namespace {

// Only titles wrap: a short fact line keeps to one line, so a row's height
// does not depend on a width guessed before it is laid out.
QLabel *line(const QString &text, const OrvatTextStyle &style, const char *name, bool wraps = false)
{
    QLabel *label = orvatTextLabel(text, style);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(wraps);
    // An Ignored width keeps a long text, such as a location, from forcing the card wider than its
    // list.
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

    // The two widgets become children but get no layout, so place() alone gives them their
    // positions. The pointer refers to a member of the card, which has to outlive this widget.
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
    // With money 44 high and a button 40 high, the line needs 44 side by side and 44 + 8 + 40 = 92
    // when stacked.
    int heightForWidth(int width) const override
    {
        const int money = m_money->sizeHint().height();
        const int button = m_button->sizeHint().height();
        return stackedAt(width) ? money + gap + button : std::max(money, button);
    }
    // Describes the side-by-side form only; the extra height of the stacked form comes from
    // heightForWidth.
    QSize sizeHint() const override
    {
        const QSize money = m_money->sizeHint();
        const QSize button = m_button->sizeHint();
        return {money.width() + gap + button.width(), std::max(money.height(), button.height())};
    }
    // Stacked is the narrowest form, so the wider of the two parts sets the least width instead of
    // their sum.
    QSize minimumSizeHint() const override
    {
        return {std::max(m_money->minimumSizeHint().width(), m_button->sizeHint().width()),
                heightForWidth(0)};
    }

    // Works from the size hints of the moment and can be called at any time. The card does so
    // after a text change, when the width stays the same and no resize event would come.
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
    // A pointer and not a copy, so a new scale counts in the very next measurement without being
    // passed on.
    const qreal *m_textScale;
};

// The labels are created empty and filled by setBooking at the end, so the first order and later
// ones take the same path.
CompanionProviderTripSummary::CompanionProviderTripSummary(const CompanionBooking &booking,
                                                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("companion-provider-trip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_cover = new CompanionCover(booking.serviceType, booking.coverImageUrl, coverHeight,
                                 coverHeight, true);
    row->addWidget(m_cover, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    m_title = line(QString(), OrvatTextStyles::bodyLarge.withWeight(700),
                   "companion-provider-trip-title", true);
    m_date = line(QString(), OrvatTextStyles::bodyMedium, "companion-provider-trip-date");
    m_time = line(QString(), OrvatTextStyles::bodySmall, "companion-provider-trip-time");
    m_people = line(QString(), OrvatTextStyles::bodySmall, "companion-provider-trip-people");
    m_location = line(QString(), OrvatTextStyles::bodySmall, "companion-provider-trip-location");
    for (QLabel *label : {m_title, m_date, m_time, m_people, m_location})
        column->addWidget(label);
    column->addStretch(1);
    row->addLayout(column, 1);
    setBooking(booking);
}

void CompanionProviderTripSummary::setBooking(const CompanionBooking &booking)
{
    m_cover->setSource(booking.serviceType, booking.coverImageUrl);
    const QString title =
        booking.productTitle.isEmpty() ? QStringLiteral("服务订单") : booking.productTitle;
    // The order of the lines must match the array of labels below, since they are paired by index.
    // The location comes last because it is the one that can be absent.
    m_lines = {title, companionServiceDate(booking.startAt), timeLine(booking),
               companionServicePeople(booking)};
    if (!booking.locationName.isEmpty())
        m_lines << booking.locationName;
    const std::array<QLabel *, 5> labels{m_title, m_date, m_time, m_people, m_location};
    for (size_t i = 0; i < labels.size(); ++i) {
        // Without a location the list has four entries, and value(4) then gives an empty string
        // instead of reading past the end. That also clears the location of the previous order.
        const QString text = m_lines.value(int(i));
        // Equal texts are left alone, which saves layout work when a reused card gets a similar
        // order.
        if (labels[i]->text() != text) {
            labels[i]->setText(text);
            labels[i]->setAccessibleName(text);
        }
    }
    // A hidden label takes no room in the column, not even its spacing.
    m_location->setHidden(booking.locationName.isEmpty());
    setAccessibleName(m_lines.join(QStringLiteral("，")));
}

// The dot is added together with the hours, so a booking without them does not end in a loose
// separator.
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

// Whether the card shows an open request or an own order is settled here for good, since the
// caption and the button text are chosen once. A card can move between orders but not between
// these two kinds.
CompanionProviderRequestCard::CompanionProviderRequestCard(bool available, Tap tap, QWidget *parent)
    : QWidget(parent)
    , m_available(available)
    , m_tap(std::move(tap))
{
    setObjectName(QStringLiteral("companion-provider-request-card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // Built once: a list's pool moves the card between orders many times a
    // second while it scrolls.
    m_summary = new CompanionProviderTripSummary(m_booking);
    auto *panel = new CompanionPanel;
    panel->addFullWidthChild(m_summary);

    m_badgeRow = new QWidget;
    m_badgeRow->setObjectName(QStringLiteral("companion-provider-card-badges"));
    auto *badges = new QHBoxLayout(m_badgeRow);
    badges->setContentsMargins(0, 0, 0, 0);
    badges->setSpacing(6);
    m_serviceBadge = new CompanionBadge(QString(), OrvatColors::secondaryText);
    m_guardianBadge =
        new CompanionBadge(QStringLiteral("儿童需监护人同行"), OrvatColors::secondaryText);
    badges->addWidget(m_serviceBadge);
    badges->addWidget(m_guardianBadge);
    badges->addStretch(1);
    panel->addFullWidthChild(m_badgeRow);

    m_status = new CompanionBadge(QString(), OrvatColors::brand);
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
    const QString caption =
        m_available ? QStringLiteral("预计服务收入") : QStringLiteral("本段服务报酬");
    m_moneyCaption =
        line(caption, OrvatTextStyles::bodySmall, "companion-provider-card-money-label");
    money->addWidget(m_moneyCaption);
    m_money = line(QString(), OrvatTextStyles::titleMedium.withColor(OrvatColors::brand),
                   "companion-provider-card-money");
    money->addWidget(m_money);

    m_open = new QPushButton(m_available ? QStringLiteral("查看需求") : QStringLiteral("查看订单"));
    m_open->setObjectName(QStringLiteral("companion-provider-card-open"));
    m_open->setAccessibleName(m_open->text());
    styleCompanionButton(m_open, CompanionButtonLook::Filled);
    // The booking is read at the time of the click, so a reused card opens the order it shows now
    // and not the one it was first filled with.
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_tap)
            m_tap(m_booking);
    });

    // Until this assignment m_moneyLine is null, which relayout() checks for.
    m_moneyLine = new MoneyLine(moneyBox, m_open, &m_textScale);
    panel->addFullWidthChild(m_moneyLine);
    outer->addWidget(panel);
}

// The other constructor has built all the widgets by the time this body runs, as setBooking needs.
CompanionProviderRequestCard::CompanionProviderRequestCard(const CompanionBooking &booking,
                                                           bool available, Tap tap, QWidget *parent)
    : CompanionProviderRequestCard(available, std::move(tap), parent)
{
    setBooking(booking);
}

void CompanionProviderRequestCard::setBooking(const CompanionBooking &booking)
{
    // The flag is needed for the first call: a booking equal to the default one would otherwise be
    // skipped and leave the card unfilled.
    if (m_bound && booking == m_booking)
        return;
    m_booking = booking;
    m_bound = true;
    bind(m_booking);
}

// Either condition is enough. The text limit is crossed between a scale of 1.28 (14 * 1.28 =
// 17.92) and 1.3 (18.2). A width of exactly stackBelowWidth still keeps the two side by side.
bool CompanionProviderRequestCard::stacksAt(int width, qreal textScale)
{
    return width < stackBelowWidth || 14 * textScale > 18;
}

// Affects only the choice between the two forms; no font is changed here.
void CompanionProviderRequestCard::setTextScale(qreal textScale)
{
    m_textScale = textScale;
    relayout();
}

QStringList CompanionProviderRequestCard::badgeTexts() const
{
    return m_badges;
}

// Sets or hides each part for every booking, because the card may still carry the badges and texts
// of another order.
void CompanionProviderRequestCard::bind(const CompanionBooking &booking)
{
    m_summary->setBooking(booking);
    m_badges.clear();
    const bool labelled = !booking.serviceLabel.isEmpty();
    const bool guardian = booking.children > 0;
    if (labelled) {
        m_serviceBadge->setLabel(booking.serviceLabel);
        m_badges << booking.serviceLabel;
    }
    if (guardian)
        m_badges << m_guardianBadge->label();
    m_serviceBadge->setHidden(!labelled);
    m_guardianBadge->setHidden(!guardian);
    // With both badges hidden the row itself must go too, or its spacing would leave a gap.
    m_badgeRow->setHidden(!labelled && !guardian);
    m_status->setLabel(booking.statusLabel());

    const QString amount = companionMoney(booking.providerIncomeMinor);
    if (m_money->text() != amount)
        m_money->setText(amount);
    m_money->setAccessibleName(m_moneyCaption->text() + QLatin1Char(' ') + amount);

    const QString title =
        booking.productTitle.isEmpty() ? QStringLiteral("服务订单") : booking.productTitle;
    setAccessibleName(title + QStringLiteral("，") + booking.statusLabel());
    // A hidden card (the one a list measures rows with) is not told that its
    // texts changed size: its widgets and layouts forget their measures here.
    for (QWidget *child : findChildren<QWidget *>())
        child->updateGeometry();
    // The search goes through all levels, so layouts inside nested widgets drop their cached sizes
    // as well. This has to come before relayout(), which measures again.
    for (QLayout *layout : findChildren<QLayout *>())
        layout->invalidate();
    relayout();
}

// The parent layout is told that the height may have changed, and the parts are also moved at
// once, because a line whose own size stays the same gets no resize event.
void CompanionProviderRequestCard::relayout()
{
    if (!m_moneyLine)
        return;
    m_stacked = stacksAt(width(), m_textScale);
    m_moneyLine->updateGeometry();
    m_moneyLine->place();
}

// A new width can cross the stacking limit, so the form is chosen again.
void CompanionProviderRequestCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

} // namespace orvat
