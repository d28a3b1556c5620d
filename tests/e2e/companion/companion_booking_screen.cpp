/*
 * Finds the visible order page afresh on every call and searches only inside it, so hidden pages
 * with the same object name are passed over and no page means false or null.
 */
#include "companion_booking_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace orvat::e2e {

QWidget *CompanionBookingScreen::page() const
{
    for (QWidget *page :
         m_window->findChildren<QWidget *>(QStringLiteral("companion-booking-page")))
        if (page->isVisible())
            return page;
    return nullptr;
}

bool CompanionBookingScreen::shows(const QString &text) const
{
    QWidget *shown = page();
    if (!shown)
        return false;
    // The text must match in full; a label that merely contains it doesn't count.
    for (QLabel *label : shown->findChildren<QLabel *>())
        if (label->isVisibleTo(shown) && label->text() == text)
            return true;
    return false;
}

QPushButton *CompanionBookingScreen::action(const QString &name) const
{
    QWidget *shown = page();
    if (!shown)
        return nullptr;
    for (QPushButton *button :
         shown->findChildren<QPushButton *>(QStringLiteral("companion-action-") + name))
        if (button->isVisibleTo(shown))
            return button;
    return nullptr;
}

} // namespace orvat::e2e
