#pragma once

// Finds what a user sees wrong in a window's widgets: a button cut off or
// covered. Used by the roads over the pages at several window sizes.

#include <QString>
#include <QStringList>

class QWidget;

namespace orvat::e2e {

// One line per fault among the visible buttons under `root`, empty when there
// is none:
// - clipped: part of the button lies outside its parent, or outside an
//   ancestor further up (a row cut off at the bottom of its card). A scroll
//   area's viewport may clip what it scrolls: the check stops there, and at
//   any ancestor that shows none of the button (a page slid out of view);
// - covered: a widget stacked above the button or above one of its ancestors
//   lies over it: one that takes the clicks there, or an overlay entry (a
//   toast) over it.
// A button a user cannot see at all (scrolled or slid out of view) is not
// checked. A list's rows pass under a floating button while the list scrolls:
// a button in a scroll area counts as covered only with `atListEnds`, when
// every list lies at its end and must leave room under what floats.
QStringList layoutFaults(QWidget *root, bool atListEnds = false);

// The same once more with every visible vertical scroll area under `root`
// scrolled to its end (what lies under a floating button shows there), then
// scrolled back.
QStringList layoutFaultsAtTopAndEnd(QWidget *root);

// "<class>[ \"<text or name>\"]" for messages.
QString describeWidget(const QWidget *widget);

} // namespace orvat::e2e
