/*
 * Resolves the appearance of one user and keeps it current. refresh() looks for a preview scope
 * above the widget, takes an empty projection or the one from the watched providers, and hands
 * over to the subclass's apply(), which turns it into a frame, a badge or a theme. A new user id,
 * a new parent and a change in the scope all lead back to refresh() through the watcher.
 */
#include "membership_decorations.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_text_styles.h"
#include "app/session/session_store.h"
#include "app/stores/appearance/membership_projection_providers.h"
#include "membership_appearance_preview.h"
#include "membership_framed_avatar.h"
#include "profile_theme_surface.h"

#include <QEvent>
#include <QVBoxLayout>

namespace orvat {

namespace {
const QColor kBadgeColour(0x1E, 0x5E, 0x44);
} // namespace

OrvatLabel *makeMembershipBadgeLabel(QWidget *parent)
{
    auto *label = new OrvatLabel(QStringLiteral("会员"), parent);
    label->setFont(OrvatTextStyles::bodySmall.withWeight(600).font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kBadgeColour);
    label->setPalette(palette);
    return label;
}

MembershipDecoration::MembershipDecoration(qint64 userId, QWidget *parent)
    : QWidget(parent)
    , m_userId(userId)
    , m_watcher(this, [this] { refresh(); })
{
    // Calling refresh() directly here would reach apply() while it is still pure virtual, before
    // the subclass is built.
    m_watcher.scheduleUpdate();
}

MembershipAppearancePreview *MembershipDecoration::previewScope() const
{
    return m_scope.data();
}

void MembershipDecoration::setUserId(qint64 userId)
{
    if (m_userId == userId)
        return;
    m_userId = userId;
    m_watcher.scheduleUpdate();
}

bool MembershipDecoration::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A new parent can move the widget into or out of a preview scope.
    if (event->type() == QEvent::ParentChange)
        m_watcher.scheduleUpdate();
    return handled;
}

void MembershipDecoration::findScope()
{
    MembershipAppearancePreview *scope = MembershipAppearancePreview::of(parentWidget());
    if (scope == m_scope)
        return;
    // The old scope's connection goes first; otherwise a scope this widget has left would still
    // trigger updates.
    disconnect(m_scopeChanged);
    m_scope = scope;
    if (scope) {
        m_scopeChanged = connect(scope, &MembershipAppearancePreview::changed, this,
                                 [this] { m_watcher.scheduleUpdate(); });
    }
}

void MembershipDecoration::refresh()
{
    findScope();
    // Inside a scope, or without a positive user id, no provider is watched and the empty
    // projection stands.
    if (m_scope || m_userId <= 0) {
        m_projection = MembershipPublicProjection::empty();
    } else {
        const SessionIdentity identity = m_watcher.watch(sessionIdentityProvider);
        // Session ids are strings, so the number is converted: 42 matches "42". The own-projection
        // task is watched for that user alone and is null for others.
        const bool own = identity.userId == QString::number(m_userId);
        const auto ownTask = own ? m_watcher.watch(ownMembershipProjectionTaskProvider) : nullptr;
        m_projection = resolvedMembershipProjection(
            m_watcher.watch(membershipPublicProjectionProvider(m_userId)), ownTask, own);
    }
    apply();
}

MembershipAvatarDecoration::MembershipAvatarDecoration(qint64 userId, int size, QWidget *avatar,
                                                       QWidget *overlay, QWidget *parent)
    : MembershipDecoration(userId, parent)
    , m_framed(new MembershipFramedAvatar(size, avatar, overlay, this))
{
    setFixedSize(size, size);
    m_framed->frameImage()->setObjectName(QStringLiteral("membership-effective-frame"));
}

QSize MembershipAvatarDecoration::sizeHint() const
{
    return m_framed->sizeHint();
}

void MembershipAvatarDecoration::apply()
{
    m_framed->setFrameId(previewScope() ? std::nullopt : projection().frameId);
}

MembershipProfileBadge::MembershipProfileBadge(qint64 userId, QWidget *parent)
    : MembershipDecoration(userId, parent)
    , m_label(makeMembershipBadgeLabel(this))
{
    m_label->setObjectName(QStringLiteral("membership-effective-badge"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(m_label);
    // Starts hidden, so the first apply() that wants the badge sees a change and emits
    // shownChanged().
    hide();
}

QSize MembershipProfileBadge::sizeHint() const
{
    // The extra 4 is the top margin of the layout.
    return m_label->sizeHint() + QSize(0, 4);
}

void MembershipProfileBadge::apply()
{
    const bool shown = !previewScope() && projection().badgeVisible;
    // isHidden() reads the widget's own flag. isVisible() would also be false while a parent is
    // not shown yet, and the comparison would then misjudge the state.
    if (shown == !isHidden())
        return;
    setVisible(shown);
    emit shownChanged(shown);
}

MembershipProfileSurface::MembershipProfileSurface(qint64 userId, QWidget *child, QWidget *parent)
    : MembershipDecoration(userId, parent)
    , m_surface(new ProfileThemeSurface(QStringLiteral("default"), false, child, this))
{}

void MembershipProfileSurface::apply()
{
    if (MembershipAppearancePreview *scope = previewScope())
        m_surface->setTheme(scope->themeId(), true);
    else
        m_surface->setTheme(projection().themeId, false);
}

void MembershipProfileSurface::resizeEvent(QResizeEvent *)
{
    // No layout manages the surface, so it is sized here.
    m_surface->setGeometry(rect());
}

} // namespace orvat
