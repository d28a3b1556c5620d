#pragma once

#include "mine_section_card.h"

#include <QList>
#include <QString>
#include <optional>

class QPushButton;

namespace orvat {

class MineSettingRow;

// The creator-application entry's title and value for an application
// status ("pending", "rejected", ...); none means the status is not known yet.
struct MineApplicationEntry
{
    QString title;
    QString value;

    friend bool operator==(const MineApplicationEntry &, const MineApplicationEntry &) = default;
};
MineApplicationEntry mineApplicationEntry(const std::optional<QString> &status);

// "创作者中心": a plain heading row and three buttons, "我的主页", "内容管理"
// and "创作者设置", each naming the page it opens.
class MineCreatorCenter : public MineSectionCard
{
    Q_OBJECT
public:
    explicit MineCreatorCenter(QWidget *parent = nullptr);

    MineSettingRow *heading() const { return m_heading; }
    QList<QPushButton *> buttons() const { return m_buttons; }

signals:
    void openRequested(const QString &location);

private:
    MineSettingRow *m_heading;
    QList<QPushButton *> m_buttons;
};

} // namespace orvat
