#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat::mine_json {

// The lenient readings the mine records share. A missing key reads as the
// absent value of its kind; nothing here throws.

// The value's text form; null and missing stay absent.
std::optional<QString> text(const Json &object, const char *key);
QString textOr(const Json &object, const char *key, const QString &fallback);
// A whole number, from an integer or a text holding one; anything else,
// a fraction included, reads as 0.
qint64 integer(const Json &object, const char *key);
// The boolean true, or a text that reads "true" in any case.
bool flag(const Json &object, const char *key);
// The member when it is an object, else an empty object.
const Json &object(const Json &object, const char *key);
// The object elements of a list member, others dropped.
QList<const Json *> objects(const Json &object, const char *key);

} // namespace orvat::mine_json
