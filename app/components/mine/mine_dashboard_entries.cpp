/*
 * Supplies the texts for an application status and a card of creator shortcuts. The card puts a
 * heading row without a chevron above a row of buttons built from a small table of labels and
 * routes. A click only emits openRequested() with the button's route, and opening the page is left
 * to the receiver.
 */
#include "mine_dashboard_entries.h"

#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "mine_setting_row.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace orvat {

// A missing status and a blank one are treated alike. Matching is exact and case-sensitive after
// trimming: " pending " gives "审核中", but "Pending" reaches the last line.
MineApplicationEntry mineApplicationEntry(const std::optional<QString> &status)
{
    const QString s = status ? status->trimmed() : QString();
    if (s.isEmpty())
        return {QStringLiteral("UP主认证"), QStringLiteral("状态待同步")};
    if (s == QLatin1String("pending") || s == QLatin1String("resubmitted"))
        return {QStringLiteral("申请进度"), QStringLiteral("审核中")};
    if (s == QLatin1String("rejected"))
        return {QStringLiteral("查看审核结果"), QStringLiteral("未通过")};
    if (s == QLatin1String("approved"))
        return {QStringLiteral("认证进度"), QStringLiteral("已通过")};
    // Any status not matched above also ends here, with the invitation to join.
    return {QStringLiteral("成为UP主"), QStringLiteral("加入岚汐计划")};
}

namespace {

MineSectionCardStyle centreStyle()
{
    MineSectionCardStyle style;
    // Only the bottom is padded; the button row brings its own 12 px side margins.
    style.padding = QMargins(0, 0, 0, 12);
    return style;
}

} // namespace

MineCreatorCenter::MineCreatorCenter(QWidget *parent)
    : MineSectionCard({}, centreStyle(), parent)
{
    setObjectName(QStringLiteral("mine-creator-center"));
    MineSettingRowOptions heading;
    heading.showChevron = false;
    m_heading = new MineSettingRow(QStringLiteral("创作者中心"), heading);
    addChild(m_heading);

    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(8);
    const std::pair<const char *, QString> entries[] = {
        {"我的主页", AppRoutes::mineCreatorHomepage},
        {"内容管理", AppRoutes::mineCreatorContentManagement},
        {"创作者设置", AppRoutes::mineCreatorSettings},
    };
    for (const auto &[label, location] : entries) {
        auto *button = new QPushButton(QString::fromUtf8(label), row);
        button->setObjectName(QStringLiteral("mine-creator-center-entry"));
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(40);
        button->setFont(orvatFont(13, 600));
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                             " border-radius: 10px; padding: 6px 8px; }")
                                  .arg(OrvatColors::brand.name(), OrvatColors::brandTint.name()));
        // The handler needs its own copy of the route, because the table is gone once the
        // constructor returns.
        const QString target = location;
        connect(button, &QPushButton::clicked, this, [this, target] { emit openRequested(target); });
        // Equal stretch shares the width: a 340 px row less 24 for margins and 16 for gaps leaves
        // 100 px a button, if the labels fit.
        layout->addWidget(button, 1);
        m_buttons.append(button);
    }
    addChild(row);
}

} // namespace orvat
