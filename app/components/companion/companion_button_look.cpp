#include "companion_button_look.h"

#include "app/constants/orvat_colors.h"

#include <QPushButton>

namespace orvat {

void styleCompanionButton(QPushButton *button, CompanionButtonLook look)
{
    const QString accent = OrvatColors::brand.name();
    const QString grey = OrvatColors::secondaryText.name();
    switch (look) {
    case CompanionButtonLook::Filled:
        button->setMinimumHeight(40);
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                           " border-radius: 20px; padding: 0 18px; font-weight: 600; }"
                           "QPushButton:disabled { background: %2; color: %3; }")
                .arg(accent, OrvatColors::outline.name(), grey));
        break;
    case CompanionButtonLook::Outlined:
        button->setMinimumHeight(36);
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; color: %1;"
                           " border: 1px solid %1; border-radius: 18px; padding: 0 14px; }"
                           "QPushButton:disabled { color: %2; border-color: %2; }")
                .arg(accent, grey));
        break;
    case CompanionButtonLook::Text:
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                           " padding: 4px 6px; font-weight: 600; }"
                           "QPushButton:disabled { color: %2; }")
                .arg(accent, grey));
        break;
    }
    button->setCursor(Qt::PointingHandCursor);
}

} // namespace orvat
