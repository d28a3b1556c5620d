#pragma once

class QString;
class QWidget;

namespace orvat {

// Leaves `widget` out of what assistive technology reads: artwork that only
// decorates what is already named (frames, theme pictures, backdrops).
void markDecorative(QWidget *widget);

// Makes `widget` read out as one picture named `name`: its children are not
// read out one by one (a sample drawn for looking, not for use).
void markAsPicture(QWidget *widget, const QString &name);

} // namespace orvat
