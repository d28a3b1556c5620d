#pragma once

#include "framework/json/json.h"

#include <QStringList>

// What the creator tools' own documents read beyond the mine records' lenient
// values (app/models/mine/mine_json_values.h), whose rules they share.
namespace orvat::creatorrecord {

// The text form of each element of the array under `key`; none for anything else.
QStringList texts(const Json &data, const char *key);

} // namespace orvat::creatorrecord
