#pragma once

#include "framework/json/json.h"

#include <QString>

namespace orvat {

// What a share points to inside the app.
struct ShareTarget
{
    QString type; // "post", "creator" or "community" as the service sends it
    qint64 id = 0;

    // Lenient: any value is read as its text; an id that is no decimal
    // integer is 0; a value that is not an object reads as {}.
    static ShareTarget fromJson(const Json &json);

    friend bool operator==(const ShareTarget &, const ShareTarget &) = default;
};

} // namespace orvat
