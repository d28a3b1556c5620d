#pragma once

#include "app/models/creator/creator_detail.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace orvat {

class CreatorCoverShade;
class MembershipAvatarDecoration;
class MembershipProfileBadge;
class MembershipProfileSurface;
class DiscoverPill;
class OrvatImagePreview;
class OrvatImageSpinner;
class OrvatNetworkImage;
class PostFollowButton;

// A round button on the homepage's cover: a light glyph on a dark disc,
// readable on any picture. Its tooltip is its accessible name.
class CreatorCoverButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Glyph { back, more };
    static constexpr int side = 36;

    CreatorCoverButton(Glyph glyph, const QString &tooltip, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    Glyph m_glyph;
    bool m_focusRing = false;
};

// What the homepage's header shows.
struct CreatorProfileHeaderContent
{
    // The summary as shown (the viewer's own name and avatar on their own card).
    CreatorSummary summary;
    // The creator's user id, for the shown name.
    std::optional<qint64> userId;
    // A preview's new cover, shown from memory over the summary's address.
    std::optional<QByteArray> coverBytes;
    std::optional<EntryCommunity> entryCommunity;
    bool ownHomepage = false;
    bool entering = false;
    bool followSubmitting = false;
    // "分享主页" in the cover's menu; the friend actions' menu replaces it.
    bool shareMenu = false;

    friend bool operator==(const CreatorProfileHeaderContent &,
                           const CreatorProfileHeaderContent &) = default;
};

// The head of a creator homepage: the cover under a gradient with the back
// button and, on the right, the relationship menu or the "分享主页" menu;
// the avatar (opens the image preview), the shown name, the first interest,
// the profile badge and theme surface of the creator's appearance, the intro, the
// counts "粉丝", "内容", "获赞" and the buttons ("进入社区"/"加入社区", then
// "编辑主页" on one's own homepage, else "关注"/"已关注").
class CreatorProfileHeader : public QWidget
{
    Q_OBJECT
public:
    explicit CreatorProfileHeader(QWidget *parent = nullptr);
    ~CreatorProfileHeader() override;

    void setContent(const CreatorProfileHeaderContent &content);
    const CreatorProfileHeaderContent &content() const { return m_content; }
    // The friend actions' menu in the cover's right corner (the header takes
    // it); null hides it and brings back the share menu when there is one.
    void setRelationshipMenu(QWidget *menu);
    QWidget *relationshipMenu() const { return m_relationship; }

    static int coverHeightFor(int width);

    CreatorCoverButton *backButton() const { return m_back; }
    CreatorCoverButton *shareMenuButton() const { return m_share; }
    OrvatImagePreview *avatar() const { return m_avatarPreview; }
    QLabel *nameLabel() const { return m_name; }
    DiscoverPill *interestTag() const { return m_interest; }
    QLabel *introLabel() const { return m_intro; }
    // The counts as shown: "粉丝", "内容", "获赞".
    QStringList countTexts() const;
    QPushButton *communityButton() const { return m_community; }
    QPushButton *editButton() const { return m_edit; }
    PostFollowButton *followButton() const { return m_follow; }
    // Where the profile badge and the theme surface go.
    QWidget *badgeSlot() const { return m_badgeSlot; }
    QWidget *surfaceSlot() const { return m_surfaceSlot; }
    MembershipProfileBadge *badge() const { return m_badge; }
    MembershipProfileSurface *surface() const { return m_surface; }
    MembershipAvatarDecoration *avatarDecoration() const { return m_decoration; }
    // The shown name, as the display-name scope resolves it.
    QString shownName() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void backRequested();
    void shareRequested();
    void communityRequested();
    void editRequested();
    void followRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int arrange(int width, bool place) const;
    void refreshName();

    CreatorProfileHeaderContent m_content;
    bool m_shown = false;
    OrvatNetworkImage *m_cover;
    CreatorCoverShade *m_shade;
    CreatorCoverButton *m_back;
    CreatorCoverButton *m_share;
    QPointer<QWidget> m_relationship;
    OrvatImagePreview *m_avatarPreview;
    OrvatNetworkImage *m_avatar;
    QLabel *m_name;
    DiscoverPill *m_interest;
    QWidget *m_badgeSlot;
    QWidget *m_surfaceSlot;
    QLabel *m_intro;
    QList<QLabel *> m_countValues;
    QList<QLabel *> m_countNames;
    QPushButton *m_community;
    OrvatImageSpinner *m_communitySpinner;
    QPushButton *m_edit;
    PostFollowButton *m_follow;
    QMetaObject::Connection m_namesChanged;
    MembershipProfileSurface *m_surface = nullptr;
    MembershipProfileBadge *m_badge = nullptr;
    MembershipAvatarDecoration *m_decoration = nullptr;
};

} // namespace orvat
