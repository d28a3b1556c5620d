#pragma once

class QWidget;

namespace orvat {

// How much larger than the app's body text a widget's text is set (1 at the
// theme's 14 px); 1 without a widget.
double homeTextScale(const QWidget *context);

} // namespace orvat
