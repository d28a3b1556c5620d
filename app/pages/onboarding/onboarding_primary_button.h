#pragma once

#include <QString>

class QPushButton;

namespace orvat {

// The full-width rounded button at the bottom of an onboarding step: brand
// green with white text, grey while disabled.
QPushButton *makeOnboardingPrimaryButton(const QString &text);

} // namespace orvat
