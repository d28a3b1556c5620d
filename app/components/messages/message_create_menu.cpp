/*
 * Paints a round plus button and, on a click, runs its menu as a coroutine that ends by calling
 * the selection callback. `openMenu` starts `runMenu`, which hands `chooseAction` to the guarded
 * modal; the choice travels back as a std::any. The button may be destroyed while the menu is
 * open, so the coroutines hold it through QPointer and check it before use.
 */
#include "message_create_menu.h"

#include "app/components/common/overlay/anchored_action_menu.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "framework/async/spawn.h"

#include <QPainter>
#include <any>

namespace orvat {

namespace {

QCoro::Task<std::any> chooseAction(QPointer<QWidget> anchor, bool showScan, bool canCreateGroup)
{
    std::vector<AnchoredActionMenuEntry<MessageCreateAction>> entries;
    if (showScan)
        entries.push_back({MessageCreateAction::scan, QStringLiteral("扫一扫"), {}});
    entries.push_back({MessageCreateAction::addFriend, QStringLiteral("添加朋友"), {}});
    if (canCreateGroup)
        entries.push_back({MessageCreateAction::createGroup, QStringLiteral("发起群聊"), {}});
    if (!anchor)
        co_return std::any();
    const std::optional<MessageCreateAction> chosen = co_await showAnchoredActionMenu(
        anchor.data(), std::move(entries), QStringLiteral("message-create-menu"));
    // A menu closed without a choice becomes an empty any, which `runMenu` takes as nothing to
    // report.
    co_return chosen ? std::any(*chosen) : std::any();
}

// Parameters are taken by value so the coroutine frame owns them; references to the button's
// fields could dangle while it is suspended.
QCoro::Task<> runMenu(QPointer<MessageCreateMenu> self, bool showScan, bool canCreateGroup,
                      MessageCreateMenu::Selected onSelected)
{
    QPointer<QWidget> anchor(self.data());
    const std::optional<std::any> result = co_await GuardedNavigation::runGuardedModal(
        anchor, std::bind(chooseAction, anchor, showScan, canCreateGroup));
    if (!self || !result || !result->has_value())
        co_return;
    // The pointer form of any_cast gives null for another type instead of throwing.
    if (const auto *action = std::any_cast<MessageCreateAction>(&*result); action && onSelected)
        onSelected(*action);
}

} // namespace

MessageCreateMenu::MessageCreateMenu(Selected onSelected, bool canCreateGroup, bool showScan,
                                     QWidget *parent)
    : FocusRingButton(parent)
    , m_onSelected(std::move(onSelected))
    , m_canCreateGroup(canCreateGroup)
    , m_showScan(showScan)
{
    setObjectName(QStringLiteral("message-create-button"));
    setAccessibleName(QStringLiteral("新建"));
    setToolTip(QStringLiteral("新建"));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &MessageCreateMenu::openMenu);
}

void MessageCreateMenu::openMenu()
{
    spawn(runMenu(QPointer<MessageCreateMenu>(this), m_showScan, m_canCreateGroup, m_onSelected),
          QStringLiteral("messages.create_menu"));
}

void MessageCreateMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the 40 px size hint the box is 28 px wide, the circle 24 and the focus ring 34, so the
    // ring stays clear of the circle and within the widget.
    const QRectF box = QRectF(rect()).adjusted(6, 6, -6, -6);
    if (focusRingShown()) {
        painter.setPen(QPen(OrvatColors::brand, 2));
        painter.drawEllipse(box.adjusted(-3, -3, 3, 3));
    }
    painter.setPen(QPen(OrvatColors::text, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box.adjusted(2, 2, -2, -2));
    const QPointF c = box.center();
    painter.drawLine(c - QPointF(6, 0), c + QPointF(6, 0));
    painter.drawLine(c - QPointF(0, 6), c + QPointF(0, 6));
}

} // namespace orvat
