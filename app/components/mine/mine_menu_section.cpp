/*
 * Turns a list of menu items into rows of a section card, with dividers between them. The rows are
 * also kept in m_rows, in item order, for lookup by title.
 */
#include "mine_menu_section.h"

#include "mine_card_divider.h"
#include "mine_setting_row.h"

namespace orvat {

namespace {

MineSectionCardStyle sectionStyle()
{
    MineSectionCardStyle style;
    style.padding = QMargins();
    style.margin = QMargins();
    style.borderRadius = MineCardRadii::all(12);
    return style;
}

} // namespace

MineMenuSection::MineMenuSection(const QList<MineMenuItem> &items, QWidget *parent)
    : MineSectionCard({}, sectionStyle(), parent)
{
    setObjectName(QStringLiteral("mine_menu_section"));
    for (const MineMenuItem &item : items) {
        // m_rows is empty only before the first row, so three items give two dividers.
        if (!m_rows.isEmpty())
            addChild(new MineCardDivider);
        MineSettingRowOptions options;
        // A missing value and an empty one reach the row alike.
        options.value = item.value.value_or(QString());
        options.onTap = item.onTap;
        options.dense = true;
        auto *row = new MineSettingRow(item.title, std::move(options));
        m_rows.append(row);
        addChild(row);
    }
}

MineSettingRow *MineMenuSection::row(const QString &title) const
{
    // With duplicate titles the first row wins.
    for (MineSettingRow *row : m_rows) {
        if (row->title() == title)
            return row;
    }
    return nullptr;
}

} // namespace orvat
