/*
 * Lays out one list row, a 36 px avatar beside the name label, and reads the shown name back from
 * the label rather than keeping a copy.
 */
#include "read_member_row.h"

#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/friend_avatar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvat {

namespace {
constexpr int kAvatarSide = 36;
} // namespace

ReadMemberRow::ReadMemberRow(const ImGroupReadMember &member, const QString &shownName,
                             QWidget *parent)
    : QWidget(parent)
    , m_userId(member.userId)
    , m_name(new OrvatLabel(shownName))
{
    setObjectName(QStringLiteral("read-member-row"));
    setAccessibleName(shownName);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(10);
    auto *avatar = new FriendAvatar(kAvatarSide, this);
    avatar->set(member.avatarUrl, shownName);
    // Mouse events over the avatar fall through to the row behind it.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(avatar);
    m_name->setAccessibleName(shownName);
    QFont font = m_name->font();
    font.setPixelSize(15);
    m_name->setFont(font);
    // Stretch 1 gives the name the width that the avatar leaves.
    layout->addWidget(m_name, 1);
}

QString ReadMemberRow::shownName() const
{
    return m_name->text();
}

} // namespace orvat
