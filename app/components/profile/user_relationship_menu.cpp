/*
 * Draws a round three-dot button and runs what is picked from its menu. A press spawns
 * askForAction(), which builds the entries from actions(), waits for a pick and passes it to
 * choose(). Sharing calls its callback at once, while removing and blocking go through
 * endRelationship(), which awaits a confirmation flow. These coroutines can outlive the widget, so
 * they hold it by QPointer and test it after each wait. Progress comes back through busyChanged,
 * which drives setBusy() and is open to outside listeners too.
 */
#include "user_relationship_menu.h"

#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/anchored_action_menu.h"
#include "app/components/friend/friend_relationship_confirm.h"
#include "app/constants/orvat_colors.h"
#include "framework/async/spawn.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace orvat {

namespace {

constexpr int kSide = 44;
constexpr int kSpinner = 18;

// Three dots in a row, drawn for both pixel ratios so the icon stays sharp.
QIcon moreIcon(const QColor &color)
{
    QIcon icon;
    // Gives pixmaps of 24, 48 and 72 pixels. At scale 2 the dots sit at x 10, 24 and 38, y 24,
    // with radius 4.
    for (const int scale : {1, 2, 3}) {
        QPixmap pixmap(24 * scale, 24 * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        const qreal radius = 2.0 * scale;
        for (const qreal x : {5.0, 12.0, 19.0})
            painter.drawEllipse(QPointF(x * scale, 12.0 * scale), radius, radius);
        // Ends painting before the icon takes the pixmap, which should not be copied while a
        // painter is active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Keeps the button's place while the spinner stands in for the dots.
QIcon blankIcon()
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
}

// The switch has no default, so a compiler can warn when a new action lacks a label; the empty
// string is for values outside the enum.
QString labelOf(UserRelationshipMenu::Action action)
{
    switch (action) {
    case UserRelationshipMenu::Action::shareHomepage:
        return QStringLiteral("分享主页");
    case UserRelationshipMenu::Action::removeFriend:
        return QStringLiteral("删除好友");
    case UserRelationshipMenu::Action::block:
        return QStringLiteral("加入黑名单");
    }
    return {};
}

// QCoro tasks start running at once, so the widget is still there while the entries are built;
// only after the co_await may self be null.
QCoro::Task<> askForAction(QPointer<UserRelationshipMenu> self)
{
    std::vector<AnchoredActionMenuEntry<UserRelationshipMenu::Action>> entries;
    // The last field is false for sharing and true for the two actions that end a relationship.
    for (const UserRelationshipMenu::Action action : self->actions())
        entries.push_back({action, labelOf(action), QIcon(),
                           action != UserRelationshipMenu::Action::shareHomepage});
    const QWidget *anchor = self->button();
    auto showing = showAnchoredActionMenu(anchor, std::move(entries),
                                          QStringLiteral("user-relationship-menu"));
    const std::optional<UserRelationshipMenu::Action> chosen = co_await std::move(showing);
    // Nothing happens when the menu closed without a pick or the widget went away meanwhile.
    if (self && chosen)
        self->choose(*chosen);
}

// The target and afterChange are taken by value and live in the coroutine frame, independent of
// the widget. The container is a plain pointer and has to outlive the flow.
QCoro::Task<> endRelationship(QPointer<UserRelationshipMenu> self, ProviderContainer *container,
                              UserRelationshipMenu::Action action,
                              FriendRelationshipTarget target,
                              std::function<void(UserRelationshipMenu::Action)> afterChange)
{
    // Tests the widget on each report, since the flow may call this after the menu is destroyed.
    std::function<void(bool)> busy = [self](bool on) {
        if (self)
            emit self->busyChanged(on);
    };
    QWidget *context = self.data();
    bool done = false;
    if (action == UserRelationshipMenu::Action::removeFriend) {
        auto removing = confirmAndRemoveFriend(context, *container, std::move(target), busy);
        done = co_await std::move(removing);
    } else {
        auto blocking = confirmAndBlockUser(context, *container, std::move(target), busy);
        done = co_await std::move(blocking);
    }
    // A flow that returns false, or a menu that is gone, leaves afterChange uncalled.
    if (done && self && afterChange)
        afterChange(action);
}

} // namespace

// The spinner is created after the button and so stacks above it; siblings created later are on
// top in Qt.
UserRelationshipMenu::UserRelationshipMenu(ProviderContainer &container, qint64 userId,
                                           QString nickname, bool isFriend, QColor iconColor,
                                           std::optional<QColor> background,
                                           std::function<void(Action)> afterChange,
                                           std::function<void()> shareHomepage, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_userId(userId)
    , m_nickname(std::move(nickname))
    , m_isFriend(isFriend)
    , m_iconColor(iconColor)
    , m_background(background)
    , m_afterChange(std::move(afterChange))
    , m_shareHomepage(std::move(shareHomepage))
    , m_button(new OrvatIconButton(OrvatGlyph::Back, QStringLiteral("用户操作"), this))
    , m_spinner(new OrvatImageSpinner(iconColor, kSpinner, this))
{
    setObjectName(QStringLiteral("user-relationship-menu"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_button->setCustomIcon(moreIcon(iconColor));
    m_button->setColor(iconColor);
    m_button->setGlyphSize(22);
    m_spinner->hide();
    connect(m_button, &QAbstractButton::clicked, this, &UserRelationshipMenu::openMenu);
    // The flows report through the signal: the menu may go while they run.
    connect(this, &UserRelationshipMenu::busyChanged, this, &UserRelationshipMenu::setBusy);
    resize(sizeHint());
}

UserRelationshipMenu::~UserRelationshipMenu() = default;

// Block is appended unconditionally, so the list is never empty. choose() checks against this same
// list, which keeps the menu and direct calls under one rule.
QList<UserRelationshipMenu::Action> UserRelationshipMenu::actions() const
{
    QList<Action> out;
    if (m_shareHomepage)
        out.append(Action::shareHomepage);
    if (m_isFriend)
        out.append(Action::removeFriend);
    out.append(Action::block);
    return out;
}

QSize UserRelationshipMenu::sizeHint() const
{
    return {kSide, kSide};
}

void UserRelationshipMenu::openMenu()
{
    if (m_busy)
        return;
    spawn(askForAction(QPointer<UserRelationshipMenu>(this)),
          QStringLiteral("profile.relationship.menu"));
}

void UserRelationshipMenu::choose(Action action)
{
    // The membership test also guards the call below: shareHomepage is listed only when its
    // callback is set, and calling an empty std::function throws.
    if (m_busy || !actions().contains(action))
        return;
    if (action == Action::shareHomepage) {
        m_shareHomepage();
        return;
    }
    FriendRelationshipTarget target{m_userId, m_nickname, std::nullopt};
    // m_afterChange is copied, not moved, so the member is still there for a later action.
    spawn(endRelationship(QPointer<UserRelationshipMenu>(this), &m_container, action,
                          std::move(target), m_afterChange),
          QStringLiteral("profile.relationship.change"));
}

void UserRelationshipMenu::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    m_button->setEnabled(!busy);
    // The dots give way to a transparent icon, so the spinner above is not drawn over them.
    m_button->setCustomIcon(busy ? blankIcon() : moreIcon(m_iconColor));
    m_spinner->setVisible(busy);
    m_button->setAccessibleDescription(busy ? QStringLiteral("处理中") : QString());
    update();
}

void UserRelationshipMenu::resizeEvent(QResizeEvent *)
{
    m_button->setGeometry(rect());
    // Centres the spinner: at the 44 pixel side it starts at (44 - 18) / 2 = 13.
    m_spinner->setGeometry((width() - kSpinner) / 2, (height() - kSpinner) / 2, kSpinner,
                           kSpinner);
}

void UserRelationshipMenu::paintEvent(QPaintEvent *)
{
    if (!m_background)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(*m_background);
    // The inset of 2 makes a 40 pixel circle in the 44 pixel square; without a background colour
    // nothing is painted here.
    painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
}

} // namespace orvat
