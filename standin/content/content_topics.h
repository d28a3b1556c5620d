#pragma once

#include <QList>
#include <QString>

namespace orvat::standin {

class Database;

struct ContentTopicRecord
{
    qint64 id = 0;
    QString name;
    int sortOrder = 0;
};

// The topic catalogue of posts (and of the composer's topic list).
class ContentTopics
{
public:
    explicit ContentTopics(Database &db);

    qint64 add(const QString &name, int sortOrder);
    // The active topics in catalogue order.
    QList<ContentTopicRecord> active() const;
    // Whether every id names an active topic.
    bool allActive(const QList<qint64> &ids) const;
    // A post's topics in the order they were given.
    QList<ContentTopicRecord> ofPost(qint64 postId) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
