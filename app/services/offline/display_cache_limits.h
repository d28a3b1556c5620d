#pragma once

#include <QtGlobal>
#include <chrono>

namespace orvat::displaycache {

// A stored entry older than this is never served.
inline constexpr std::chrono::seconds entryLifetime{2'592'000}; // 30 days
// Plaintexts above this are not stored.
inline constexpr qsizetype maxPlaintextBytes = 2'097'152; // 2 MiB
// Per account scope, in the preferences store.
inline constexpr qsizetype maxStoredEntries = 200;
inline constexpr qsizetype maxStoredCharacters = 20'971'520; // 20 MiB of Base64 text
// The memory layer of one run.
inline constexpr qsizetype maxMemoryValues = 32;
inline constexpr qsizetype maxMemoryBytes = 8'388'608; // 8 MiB of JSON
// An answer younger than this is not refreshed again.
inline constexpr std::chrono::seconds refreshAfter{30};
// Background refreshes of one section run this many at a time.
inline constexpr int refreshBatchSize = 3;

} // namespace orvat::displaycache
