#pragma once

#include "mine_section_card.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace orvat {

class MineSettingRow;

// One entry of a menu section: a title, an optional value at its end and
// what a tap does.
struct MineMenuItem
{
    QString title;
    std::optional<QString> value;
    std::function<void()> onTap;
};

// A rounded white card of dense settings rows, one per item in order, with a
// divider between two rows and none after the last.
class MineMenuSection : public MineSectionCard
{
    Q_OBJECT
public:
    explicit MineMenuSection(const QList<MineMenuItem> &items, QWidget *parent = nullptr);

    QList<MineSettingRow *> rows() const { return m_rows; }
    // The row titled `title`, or null.
    MineSettingRow *row(const QString &title) const;

private:
    QList<MineSettingRow *> m_rows;
};

} // namespace orvat
