#pragma once

#include <QtGlobal>

namespace orvat::bench {

// SQLite's file layer as the platform gives it, with the time spent in its
// syncs (fsync of the journal, the database and their folder) added up, so a
// figure can be given with and without what the disk costs at commit.
// Installed as the default before any database opens; every connection of
// the process then goes through it, on whatever thread.
class SyncTimingVfs
{
public:
    // Registers the timing layer as the default; false when SQLite refuses.
    static bool install();
    // Nanoseconds spent in syncs since the process started.
    static qint64 syncNanoseconds();
};

} // namespace orvat::bench
