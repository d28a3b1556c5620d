#pragma once

#include "app/models/profile/public_user_profile.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvat {

class MembershipAvatarDecoration;
class MembershipProfileBadge;
class MembershipProfileSurface;
class OrvatImagePreview;
class OrvatNetworkImage;
class WrapLayout;

// Another user's header: the avatar (opens full screen), the shown name, the
// bio or "这个人还没有填写个人简介", up to four tags and, unless it is the
// viewer's own, "发消息" and the relationship chip ("已是好友", "共同群聊").
// The user's avatar frame, badge and theme surface come from their public
// appearance. Public: the theme preview shows a sample profile in it.
class PublicUserProfileHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int avatarSize = 84;
    static constexpr int maxTags = 4;

    explicit PublicUserProfileHeader(const PublicUserProfile &profile, QWidget *parent = nullptr);
    ~PublicUserProfileHeader() override;

    void setProfile(const PublicUserProfile &profile);
    const PublicUserProfile &profile() const { return m_profile; }

    // The name as shown (a friend remark wins over the nickname).
    QString shownName() const;
    // The fallback avatar's letter: the shown name's first character, or "汀".
    static QString avatarLetter(const QString &shownName);

    QLabel *nameLabel() const { return m_name; }
    QLabel *bioLabel() const { return m_bio; }
    QStringList tagTexts() const;
    // Null for the viewer's own profile.
    QPushButton *messageButton() const;
    // The relationship chip; hidden unless a friend or a shared group.
    QPushButton *relationshipChip() const { return m_chip; }
    OrvatImagePreview *avatar() const { return m_avatarPreview; }
    // Where the frame, the badge and the theme surface go.
    QWidget *frameSlot() const { return m_frameSlot; }
    QWidget *badgeSlot() const { return m_badgeSlot; }
    QWidget *surfaceSlot() const { return m_surfaceSlot; }
    MembershipAvatarDecoration *avatarDecoration() const { return m_decoration; }
    MembershipProfileBadge *badge() const { return m_badge; }
    MembershipProfileSurface *surface() const { return m_surface; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // "发消息" with the peer's IM user id.
    void messageRequested(const QString &imUserId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshName();
    void relayout();

    PublicUserProfile m_profile;
    QWidget *m_surfaceSlot;
    QWidget *m_frameSlot;
    OrvatNetworkImage *m_avatarImage;
    QLabel *m_fallback;
    OrvatImagePreview *m_avatarPreview;
    QLabel *m_name;
    QWidget *m_badgeSlot;
    QLabel *m_bio;
    QWidget *m_tags;
    WrapLayout *m_tagLayout;
    QWidget *m_actions;
    QPushButton *m_message;
    QPushButton *m_chip;
    QMetaObject::Connection m_namesChanged;
    MembershipProfileSurface *m_surface = nullptr;
    MembershipAvatarDecoration *m_decoration = nullptr;
    MembershipProfileBadge *m_badge = nullptr;
};

} // namespace orvat
