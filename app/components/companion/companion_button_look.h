#pragma once

class QPushButton;

namespace orvat {

enum class CompanionButtonLook {
    Filled,   // the accent colour, white text: the main action
    Outlined, // accent outline and text: the further actions
    Text,     // accent text alone: "重新加载", "知道了"
};

enum class CompanionButtonTone {
    Accent,  // the brand colour
    Warning, // the destructive colour: cancelling, refusing
};

// Styles a push button of a companion screen; a disabled one greys out.
void styleCompanionButton(QPushButton *button, CompanionButtonLook look,
                          CompanionButtonTone tone = CompanionButtonTone::Accent);

} // namespace orvat
