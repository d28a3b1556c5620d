/*
 * Holds the theme and extra value of a preview and emits changed() when either really changes;
 * setting an equal value stays silent, so listeners do no needless work. Widgets below find their
 * scope with of() and read the values from it.
 */
#include "membership_appearance_preview.h"

#include <QVBoxLayout>

namespace orvat {

MembershipAppearancePreview::MembershipAppearancePreview(const QString &themeId, QWidget *child,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_themeId(themeId)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

void MembershipAppearancePreview::setThemeId(const QString &themeId)
{
    if (m_themeId == themeId)
        return;
    m_themeId = themeId;
    emit changed();
}

void MembershipAppearancePreview::setExtra(const QVariant &extra)
{
    if (m_extra == extra)
        return;
    m_extra = extra;
    emit changed();
}

// The walk starts at the widget itself, so a scope returns itself, and the innermost of nested
// scopes wins. Null means no scope.
MembershipAppearancePreview *MembershipAppearancePreview::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *scope = qobject_cast<MembershipAppearancePreview *>(const_cast<QWidget *>(w)))
            return scope;
    }
    return nullptr;
}

} // namespace orvat
