#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// A topic an activity's posts are written under.
struct ActivityTopic
{
    qint64 id = 0;
    QString name;
    qint64 sortOrder = 0;
    QString role = QStringLiteral("participation");

    // A JSON object; a missing or non-numeric "id" fails (FormatException).
    static ActivityTopic fromJson(const Json &data);

    friend bool operator==(const ActivityTopic &, const ActivityTopic &) = default;
};

// One activity: its texts, topics, rules and whether the viewer may take part.
struct ActivityDetail
{
    qint64 id = 0;
    QString title;
    QString summary;
    QString content;
    QString coverUrl;
    QString startsAt; // the service's text, unchanged
    QString endsAt;
    ActivityTopic participationTopic;
    // By ascending sort order; equal orders keep the reply's order.
    QList<ActivityTopic> topics;
    QStringList rules;
    bool canParticipate = false;
    std::optional<qint64> currentEntryPostId;
    std::optional<QString> participationBlockReason;

    // Fails (FormatException) on a missing or non-numeric id, "topics" or
    // "rules" that are no list, a topic that is no object, or no topic at
    // all (neither "topics" nor "participation_topic").
    static ActivityDetail fromJson(const Json &data);

    friend bool operator==(const ActivityDetail &, const ActivityDetail &) = default;
};

// A date of an activity as shown: the first 10 characters of a text at
// least that long with "-" written ".", a shorter text unchanged.
QString activityDateLabel(const QString &text);

} // namespace orvat
