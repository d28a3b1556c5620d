#pragma once

#include "app/models/user/ov_user.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace orvat {

class MineAvatar;
class MineStatusBadge;

// The header while the own profile loads: the cached user's avatar and
// nickname ("ORVAT 用户" when blank), "已认证UP主" for an active creator,
// and grey bars where the Sorv number, the bio and the counts will be.
class MineInitialHeader : public QWidget
{
    Q_OBJECT
public:
    explicit MineInitialHeader(const std::optional<OVUser> &cached, QWidget *parent = nullptr);

    QLabel *nicknameLabel() const { return m_nickname; }
    MineStatusBadge *creatorTag() const { return m_creatorTag; }

private:
    MineAvatar *m_avatar;
    QLabel *m_nickname;
    MineStatusBadge *m_creatorTag = nullptr;
};

} // namespace orvat
