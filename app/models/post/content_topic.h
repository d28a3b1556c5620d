#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>

namespace orvat {

// A topic label of a post, and an entry of the composer's topic list.
struct ContentTopic
{
    qint64 id = 0;
    QString name;

    static ContentTopic fromJson(const Json &data);
    // The topics of a JSON list in order: object elements only, invalid ones
    // dropped. Anything but a list gives none.
    static QList<ContentTopic> listFromJson(const Json &list);

    // Lists keep only valid topics: a positive id and a name.
    bool isValid() const { return id > 0 && !name.isEmpty(); }

    friend bool operator==(const ContentTopic &, const ContentTopic &) = default;
};

} // namespace orvat
