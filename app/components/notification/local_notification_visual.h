#pragma once

#include <QColor>
#include <QString>

namespace orvat {

// The pictogram a notification or announcement type is drawn with.
enum class LocalNotificationIconKind {
    announcement,
    activity,
    comment,
    like,
    follow,
    security,
    moderation,
    chatGroup,
    interaction,
    readAll, // an envelope: the mark-all-read control, never a notification type
    generic,
    levelBadge,
};

// The pictogram, colours and category label of a notification type. The
// label is also what assistive technology reads for the pictogram.
struct LocalNotificationVisual
{
    LocalNotificationIconKind kind = LocalNotificationIconKind::generic;
    QColor background;
    QColor foreground;
    QString label;

    // The visual of a type text: trimmed, then compared case-sensitively with
    // the known types; an unknown type gets the general visual ("通用通知").
    static LocalNotificationVisual fromType(const QString &type);
    // What the mark-all-read control shows: the envelope on no background.
    static LocalNotificationVisual readAll();

    friend bool operator==(const LocalNotificationVisual &,
                           const LocalNotificationVisual &) = default;
};

} // namespace orvat
