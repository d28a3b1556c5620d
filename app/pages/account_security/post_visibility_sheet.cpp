/*
 * Offers the visibility choices as radio rows in a bottom sheet and returns the picked one to the
 * awaiting caller. A row's button id is its index in allPostVisibilities(), which ties together
 * the rows, option() and the confirmed answer. Both buttons close the sheet through popOverlay(),
 * but only the confirm button passes a PostVisibility along. showPostVisibilitySheet() then turns
 * the std::any it receives into an optional.
 */
#include "post_visibility_sheet.h"

#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// The whole row is the click target, not only the label.
class OptionRow final : public QRadioButton
{
public:
    using QRadioButton::QRadioButton;

protected:
    // QRadioButton's own test accepts just the indicator and the label, so a press in the free
    // space beside a short label would do nothing.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

} // namespace

PostVisibilitySheetContent::PostVisibilitySheetContent(PostVisibility current, QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("post-visibility-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(4);
    auto *title = new OrvatLabel(QStringLiteral("谁可以看我的动态"));
    title->setFont(OrvatTextStyles::titleMedium.font());
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(8);
    m_group->setExclusive(true);
    const QList<PostVisibility> &all = allPostVisibilities();
    for (int i = 0; i < all.size(); ++i) {
        auto *row = new OptionRow(postVisibilityLabel(all[i]));
        row->setObjectName(QStringLiteral("post-visibility-") + postVisibilityApiValue(all[i]));
        row->setFont(OrvatTextStyle{15, 400, OrvatColors::text}.font());
        row->setMinimumHeight(44);
        row->setCursor(Qt::PointingHandCursor);
        // If `current` is not in the list, no row starts checked.
        row->setChecked(all[i] == current);
        // The explicit id must stay equal to the list index, since the confirm handler uses it to
        // look the value up again.
        m_group->addButton(row, i);
        column->addWidget(row);
    }
    column->addSpacing(12);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_cancel = new QPushButton(QStringLiteral("取消"));
    m_cancel->setObjectName(QStringLiteral("post-visibility-cancel"));
    OrvatTheme::applyButtonVariant(m_cancel, OrvatButtonVariant::Outlined);
    m_confirm = new QPushButton(QStringLiteral("确定"));
    m_confirm->setObjectName(QStringLiteral("post-visibility-confirm"));
    OrvatTheme::applyButtonVariant(m_confirm, OrvatButtonVariant::Filled);
    for (QPushButton *button : {m_cancel, m_confirm}) {
        button->setMinimumHeight(44);
        buttons->addWidget(button, 1);
    }
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] { popOverlay(this); });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        const int id = m_group->checkedId();
        // checkedId() is -1 while no row is checked; the sheet then stays open instead of indexing
        // the list with -1.
        if (id >= 0)
            popOverlay(this, allPostVisibilities().at(id));
    });
}

QRadioButton *PostVisibilitySheetContent::option(PostVisibility visibility) const
{
    // For a value outside the list indexOf() gives -1, the group has no button with that id, and
    // the result is null.
    return qobject_cast<QRadioButton *>(
        m_group->button(int(allPostVisibilities().indexOf(visibility))));
}

QCoro::Task<std::optional<PostVisibility>> showPostVisibilitySheet(QWidget *context,
                                                                   PostVisibility current)
{
    auto *sheet = new OrvatBottomSheet(new PostVisibilitySheetContent(current));
    sheet->setObjectName(QStringLiteral("post-visibility-bottom-sheet"));
    auto showing = showOrvatBottomSheet(context, sheet);
    const std::any answer = co_await std::move(showing);
    // The pointer form of any_cast yields null instead of throwing when the answer is empty or of
    // another type. It matches the exact type only, so the confirm handler has to pop a
    // PostVisibility and not, say, the row's int id.
    if (const auto *chosen = std::any_cast<PostVisibility>(&answer))
        co_return *chosen;
    co_return std::nullopt;
}

} // namespace orvat
