/*
 * Builds a labelled card of switch rows followed by footer widgets. The constructor gathers rows,
 * dividers and footers in one list in display order and hands it to the card, while m_rows keeps
 * just the rows for later access. Keys belong to titles by index.
 */
#include "notification_switch_group.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_switch_row.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvat {

// The label is created without a parent, so the caller has to place it in a layout or give it one.
QLabel *notificationSectionLabel(const QString &text)
{
    auto *label = new OrvatLabel(text);
    label->setWordWrap(true);
    label->setFont(orvatFont(13, 600));
    label->setContentsMargins(4, 0, 4, 0);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, OrvatColors::secondaryText);
    label->setPalette(palette);
    label->setAccessibleName(text);
    return label;
}

NotificationSwitchGroup::NotificationSwitchGroup(const QString &title, const QStringList &titles,
                                                 const QStringList &keys,
                                                 const QList<QWidget *> &footers, QWidget *parent)
    : QWidget(parent)
    , m_label(notificationSectionLabel(title))
{
    setObjectName(QStringLiteral("notification-group-") + title);
    QList<QWidget *> children;
    for (int i = 0; i < titles.size(); ++i) {
        auto *row = new MineSettingSwitchRow(titles[i], true);
        // `keys` may be shorter than `titles`; the bounds test comes first, so with three titles
        // and one key the last two rows stay unnamed.
        if (i < keys.size() && !keys[i].isEmpty())
            row->setObjectName(keys[i]);
        // A divider goes before each child except the first: two rows and a footer become row,
        // divider, row, divider, footer.
        if (!children.isEmpty())
            children.append(new MineCardDivider);
        children.append(row);
        m_rows.append(row);
    }
    for (QWidget *footer : footers) {
        if (!children.isEmpty())
            children.append(new MineCardDivider);
        children.append(footer);
    }
    MineSectionCardStyle style;
    // Default margins are zero, so the card adds no padding around the rows and dividers.
    style.padding = QMargins();
    m_card = new MineSectionCard(children, style);
    m_card->setObjectName(QStringLiteral("notification-group-border-") + title);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_label);
    column->addWidget(m_card);
}

QString NotificationSwitchGroup::title() const
{
    return m_label->text();
}

// Returns the first row with this title, so a duplicate further down is not found here; an unknown
// title gives null.
MineSettingSwitchRow *NotificationSwitchGroup::row(const QString &title) const
{
    for (MineSettingSwitchRow *r : m_rows) {
        if (r->title() == title)
            return r;
    }
    return nullptr;
}

} // namespace orvat
