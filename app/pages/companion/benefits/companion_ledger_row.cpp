/*
 * Builds one ledger row out of three labels and fills it from a benefit record. The constructor
 * only lays the labels out: reason and amount share a line, the time sits below. bind() then
 * writes the record into them, and can run again on the same row for another record. The static
 * helpers turn a record into text and colour without needing a row.
 */
#include "companion_ledger_row.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/models/companion/companion_display.h"

#include <QBoxLayout>
#include <QLabel>

namespace orvat {

namespace {

constexpr QColor kGain{0x1E, 0x5E, 0x44};
constexpr QColor kDark{0x1C, 0x1F, 0x1B};

// The label has no parent here; it gets one when the row adds it to a layout or to the panel.
QLabel *label(const OrvatTextStyle &style, const QColor &color)
{
    auto *l = new OrvatLabel;
    l->setFont(style.font());
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

void setColor(QLabel *l, const QColor &color)
{
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
}

} // namespace

CompanionLedgerRow::CompanionLedgerRow(QWidget *parent)
    : CompanionPanel({}, defaultPadding, parent)
    , m_reason(label(OrvatTextStyles::bodyLarge, OrvatColors::text))
    , m_amount(label(OrvatTextStyles::bodyLarge, kDark))
    , m_time(label(OrvatTextStyles::bodySmall, OrvatColors::secondaryText))
{
    setObjectName(QStringLiteral("companion_ledger_row"));
    m_reason->setWordWrap(true);
    // Starts from the font label() already set, so only the weight changes.
    QFont bold = m_amount->font();
    bold.setBold(true);
    m_amount->setFont(bold);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto *head = new QWidget;
    auto *line = new QHBoxLayout(head);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(m_reason, 1);
    line->addWidget(m_amount, 0, Qt::AlignTop);
    addFullWidthChild(head);
    addFullWidthChild(m_time);
}

CompanionLedgerRow::CompanionLedgerRow(const CompanionBenefitItem &row, QWidget *parent)
    : CompanionLedgerRow(parent)
{
    bind(row);
}

namespace {

QString reasonOf(const CompanionBenefitItem &row)
{
    return row.reason.isEmpty() ? QStringLiteral("账户变动") : row.reason;
}

} // namespace

// Overwrites each text, accessible name and the amount's colour, so a reused row keeps nothing of
// the record before.
void CompanionLedgerRow::bind(const CompanionBenefitItem &row)
{
    const QString reason = reasonOf(row);
    const QString amount = amountText(row);
    const QString time = companionTime(row.createdAt);
    m_reason->setText(reason);
    m_reason->setAccessibleName(reason);
    m_amount->setText(amount);
    m_amount->setAccessibleName(amount);
    setColor(m_amount, amountColor(row));
    m_time->setText(time);
    m_time->setAccessibleName(time);
    setAccessibleName(spokenText(row));
    setAccessibleDescription(time);
}

QString CompanionLedgerRow::amountText(const CompanionBenefitItem &row)
{
    // A delta of 0 gets no sign and the dark colour, as amountColor() also tests for more than 0.
    const QString sign = row.delta > 0 ? QStringLiteral("+") : QString();
    if (row.asset == QLatin1String("cash"))
        return sign + companionMoney(row.delta);
    // Any asset other than "cash" is written as points: -300 gives "-300积分", 50 gives "+50积分".
    return sign + QString::number(row.delta) + QStringLiteral("积分");
}

QString CompanionLedgerRow::spokenText(const CompanionBenefitItem &row)
{
    return reasonOf(row) + QLatin1Char(' ') + amountText(row);
}

QColor CompanionLedgerRow::amountColor(const CompanionBenefitItem &row)
{
    return row.delta > 0 ? kGain : kDark;
}

} // namespace orvat
