#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat::standin {

class Database;

struct ActivityTopicRecord
{
    qint64 id = 0; // a content topic
    QString name;
    int sortOrder = 0;
    QString role;
};

struct ActivityRecord
{
    qint64 id = 0;
    QString title;
    QString summary;
    QString content;
    std::optional<QString> coverAssetId;
    QString startsAt; // as the service writes it
    QString endsAt;
    QString lifecycleState;
    bool canParticipate = false;
    std::optional<QString> participationBlockReason;
    // Empty for an activity that names only its participation topic.
    QList<ActivityTopicRecord> topics;
    ActivityTopicRecord participationTopic;
    QStringList rules;
};

// The activities home banners lead to, with their topics and rules.
class Activities
{
public:
    explicit Activities(Database &db);

    // Keeps `record.id` when it is above 0.
    qint64 add(const ActivityRecord &record);
    std::optional<ActivityRecord> find(qint64 id) const;
    bool isEmpty() const;
    // The account's newest published post in the activity.
    std::optional<qint64> entryPostId(qint64 activityId, qint64 userId) const;

private:
    Database &m_db;
};

void ensureActivitySchema(Database &db);

} // namespace orvat::standin
