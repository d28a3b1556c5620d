#pragma once

#include <QtGlobal>

namespace orvat {

// The most an attachment read or download holds in memory when the caller
// gives no bound of its own, so that a peer cannot exhaust memory.
inline constexpr qint64 kDefaultAttachmentMaxBytes = 100 * 1024 * 1024;

} // namespace orvat
