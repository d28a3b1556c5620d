/*
 * Builds and paints the card for one creator-manager delegation. The constructor lays out avatar,
 * name, badge, expiry and buttons once, from a copy of the delegation and a busy flag; a click
 * then emits acted with an action word and that copy. Nothing here updates a tile afterwards, so a
 * changed delegation or busy state needs a new tile.
 */
#include "delegation_tile.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/friend_avatar.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

DelegationTile::DelegationTile(const CreatorManagerDelegation &delegation, Side side,
                               const QString &name, bool busy, QWidget *parent)
    : QWidget(parent)
    , m_delegation(delegation)
    , m_busy(busy)
{
    setObjectName(QStringLiteral("creator-manager-%1").arg(delegation.id));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(6);

    m_avatar = new FriendAvatar(40, this);
    const QString shown = name.trimmed();
    // The picture comes from the manager's URL on the owner side; the received side passes an
    // empty URL. A blank name falls back to 管 here but leaves the name label empty.
    m_avatar->set(side == Side::owner ? delegation.managerAvatarUrl.value_or(QString()) : QString(),
                  shown.isEmpty() ? QStringLiteral("管") : shown);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    m_name = new OrvatLabel(shown, this);
    m_name->setObjectName(QStringLiteral("creator-manager-name"));
    m_name->setFont(orvatFont(15, 600));
    // Ignoring the width hint lets a long name shrink below its text width, so the badge beside it
    // keeps its room.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(m_name, 1);
    m_badge = new OrvatLabel(
        delegation.isPending() ? QStringLiteral("等待接受") : QStringLiteral("已生效"), this);
    m_badge->setObjectName(QStringLiteral("creator-manager-badge"));
    m_badge->setFont(orvatFont(11, 600));
    const QColor tint = delegation.isPending() ? QColor(0xB4, 0x6B, 0x00) : OrvatColors::brand;
    // HexArgb writes the colour as #AARRGGBB, which style sheets accept. Plain name() would drop
    // the alpha and paint the badge in the full tint.
    m_badge->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px;"
                       " padding: 2px 8px; }")
            .arg(tint.name(), OrvatColors::withOpacity(tint, 0.12).name(QColor::HexArgb)));
    top->addWidget(m_badge, 0, Qt::AlignVCenter);
    texts->addLayout(top);
    m_expiry = new OrvatLabel(expiryText(delegation), this);
    m_expiry->setObjectName(QStringLiteral("creator-manager-expiry"));
    m_expiry->setFont(OrvatTextStyles::bodySmall.font());
    // A hidden label takes no place in the layout, so tiles without an expiry have no blank line
    // under the name.
    m_expiry->setVisible(!m_expiry->text().isEmpty());
    texts->addWidget(m_expiry);
    row->addLayout(texts, 1);

    // The owner sends the same revoke action for a pending and an active delegation, with only the
    // caption changing. An invitee's delegation that is neither pending nor active gets no button.
    if (side == Side::owner) {
        addButton(delegation.isPending() ? QStringLiteral("撤回") : QStringLiteral("移除"),
                  QStringLiteral("revoke"), false);
    } else if (delegation.isPending()) {
        addButton(QStringLiteral("拒绝"), QStringLiteral("decline"), false);
        addButton(QStringLiteral("接受"), QStringLiteral("accept"), true);
    } else if (delegation.isActive()) {
        addButton(QStringLiteral("内容管理"), QStringLiteral("manage"), true);
        addButton(QStringLiteral("退出管理"), QStringLiteral("exit"), false);
    }
    // addButton() only creates and records buttons. Placing them here puts them right of the
    // texts, in the order they were added.
    for (QPushButton *button : m_buttons)
        row->addWidget(button, 0, Qt::AlignVCenter);
    setAccessibleName(shown + QLatin1Char(' ') + m_badge->text());
}

QString DelegationTile::expiryText(const CreatorManagerDelegation &delegation)
{
    if (!delegation.isPending() || !delegation.expiresAt)
        return {};
    return QStringLiteral("到期：") +
           delegation.expiresAt->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QPushButton *DelegationTile::addButton(const QString &text, const QString &action, bool filled)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QStringLiteral("creator-manager-action-") + action);
    OrvatTheme::applyButtonVariant(button, filled ? OrvatButtonVariant::Filled
                                                  : OrvatButtonVariant::Outlined);
    // Buttons are disabled, not hidden, while busy, so the row keeps its width.
    button->setEnabled(!m_busy);
    connect(button, &QPushButton::clicked, this,
            [this, action] { emit acted(action, m_delegation); });
    m_buttons.append(button);
    return button;
}

QPushButton *DelegationTile::button(const QString &text) const
{
    // Matches the exact visible caption, so the owner's button is found as 撤回 while pending and as
    // 移除 afterwards. Other text gives null.
    for (QPushButton *b : m_buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

void DelegationTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A 1-pixel pen is centred on its path, so half a pixel of inset keeps the outline inside the
    // widget: at width 200 the path runs from 0.5 to 199.5 and the stroke from 0 to 200.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(path, OrvatColors::surface);
    painter.setPen(QPen(OrvatColors::outline, 1));
    painter.drawPath(path);
}

} // namespace orvat
