/*
 * Creates and styles the button without a parent, so the caller must place it in a layout or give
 * it an owner.
 */
#include "onboarding_primary_button.h"

#include "app/constants/orvat_text_styles.h"

#include <QPushButton>

namespace orvat {

QPushButton *makeOnboardingPrimaryButton(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setAccessibleName(text);
    button->setFont(orvatFont(16, 600));
    // The stylesheet's radius of 25px is half this height, which makes the ends round; change the
    // two together.
    button->setFixedHeight(50);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1E5E44; color: #FFFFFF; border: none; border-radius: 25px;"
        " padding: 0 16px; }"
        "QPushButton:focus { border: 2px solid #2C8FA3; }"
        "QPushButton:pressed { background: #174A35; }"
        "QPushButton:disabled { background: #EBEAE6; color: #A5A9A6; }"));
    return button;
}

} // namespace orvat
