#pragma once

#include <QString>

class QWidget;

namespace orvat {

// A plain panel for a page's own sections: the surface colour, a thin outline
// and 12-pixel rounded corners. `key` is its object name, which the style
// sheet is scoped to so children keep their own looks.
QWidget *outlinedCard(const QString &key, QWidget *parent);

// Gives `widget` the outlined card's look, for a widget of another class
// (a frame, a component) that is itself the card.
void styleAsOutlinedCard(QWidget *widget, const QString &key);

} // namespace orvat
