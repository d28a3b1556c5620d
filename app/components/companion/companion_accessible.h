#pragma once

namespace orvat {

// Gives the kit's painted widgets the roles assistive technology expects:
// the badge and step strip read as text, the cover as a picture, the error
// banner as an alert. Installed once for the process by the widgets
// themselves.
void installCompanionAccessibility();

} // namespace orvat
