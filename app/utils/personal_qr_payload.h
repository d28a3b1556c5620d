#pragma once

#include <QString>

namespace orvat {

// The text of the personal QR code: "sorvane://user/" + the Sorv id, taken as
// passed (not trimmed). Throws ArgumentError for an id that is neither a
// 6-20 character ASCII id starting with a letter nor a 24-digit lower-case hex id.
QString personalQrPayload(const QString &sorvId);

} // namespace orvat
