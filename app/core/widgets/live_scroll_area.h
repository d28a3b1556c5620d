#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

namespace orvat {

// The scroll area `watched` still is, or null. A QPointer stays set until
// ~QObject, but once ~QAbstractScrollArea has run the object is a plain
// QWidget being torn down (its children get focus-out and hide events then),
// and calling a scroll area's members on it is undefined. Keep the pointer
// as a QPointer<QWidget> and reach the area only through this.
inline QAbstractScrollArea *liveScrollArea(const QPointer<QWidget> &watched)
{
    return qobject_cast<QAbstractScrollArea *>(watched.data());
}

} // namespace orvat
