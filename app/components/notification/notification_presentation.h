#pragma once

#include "app/models/notification/notification_item.h"
#include "local_notification_visual.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// How a notification's event is marked: its status pill and the words its
// text emphasises.
struct NotificationPresentation
{
    std::optional<QString> statusLabel;
    QColor statusColor;
    QStringList highlightTerms;

    // Chosen by the item's event type alone; without a known one, no pill.
    static NotificationPresentation forItem(const NotificationItem &item);
    // The visual of the event type (else of the type); with a pill, recoloured
    // in the status colour (foreground, and at 10 % as background).
    static LocalNotificationVisual visualFor(const NotificationItem &item);

    friend bool operator==(const NotificationPresentation &,
                           const NotificationPresentation &) = default;
};

// A piece of a notification's text, emphasised or plain.
struct NotificationTextRun
{
    QString text;
    bool emphasised = false;

    friend bool operator==(const NotificationTextRun &, const NotificationTextRun &) = default;
};

// The terms a notification's text emphasises: the presentation's words, then
// the trimmed actor name.
QStringList notificationEmphasisTerms(const NotificationItem &item);

// `text` cut into runs: from the start, the earliest occurrence of any
// non-empty term is emphasised (the longer term when two start at one place),
// and the search goes on after it.
QList<NotificationTextRun> notificationTextRuns(const QString &text, const QStringList &terms);

} // namespace orvat
