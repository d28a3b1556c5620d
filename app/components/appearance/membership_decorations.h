#pragma once

#include "app/components/common/text/orvat_label.h"
#include "app/models/appearance/membership_public_projection.h"
#include "framework/widgets/provider_watcher.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace orvat {

class MembershipAppearancePreview;
class MembershipFramedAvatar;
class ProfileThemeSurface;

// What the three decorations share: the user whose appearance they show,
// resolved from the cached projection (never a read of their own), and the
// preview scope above them, if any.
class MembershipDecoration : public QWidget
{
    Q_OBJECT
public:
    explicit MembershipDecoration(qint64 userId, QWidget *parent = nullptr);

    qint64 userId() const { return m_userId; }
    void setUserId(qint64 userId);
    // The projection drawn now (empty inside a preview scope).
    const MembershipPublicProjection &projection() const { return m_projection; }
    MembershipAppearancePreview *previewScope() const;

protected:
    virtual void apply() = 0;
    bool event(QEvent *event) override;

private:
    void refresh();
    void findScope();

    qint64 m_userId;
    MembershipPublicProjection m_projection;
    QPointer<MembershipAppearancePreview> m_scope;
    QMetaObject::Connection m_scopeChanged;
    ProviderWatcher m_watcher;
};

// The avatar with the user's frame ("membership-effective-frame"); inside a
// preview scope the avatar alone.
class MembershipAvatarDecoration : public MembershipDecoration
{
    Q_OBJECT
public:
    MembershipAvatarDecoration(qint64 userId, int size, QWidget *avatar, QWidget *overlay = nullptr,
                               QWidget *parent = nullptr);

    MembershipFramedAvatar *framedAvatar() const { return m_framed; }
    QSize sizeHint() const override;

protected:
    void apply() override;

private:
    MembershipFramedAvatar *m_framed;
};

// "会员" ("membership-effective-badge") when the user shows the badge; hidden
// otherwise and inside a preview scope.
class MembershipProfileBadge : public MembershipDecoration
{
    Q_OBJECT
public:
    explicit MembershipProfileBadge(qint64 userId, QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    QSize sizeHint() const override;

signals:
    // For headers that place their children by hand.
    void shownChanged(bool shown);

protected:
    void apply() override;

private:
    QLabel *m_label;
};

// The user's theme behind `child`; inside a preview scope the scope's theme.
class MembershipProfileSurface : public MembershipDecoration
{
    Q_OBJECT
public:
    explicit MembershipProfileSurface(qint64 userId, QWidget *child = nullptr,
                                      QWidget *parent = nullptr);

    ProfileThemeSurface *surface() const { return m_surface; }

protected:
    void apply() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ProfileThemeSurface *m_surface;
};

// The badge's look, shared with the editor's avatar preview.
OrvatLabel *makeMembershipBadgeLabel(QWidget *parent);

} // namespace orvat
