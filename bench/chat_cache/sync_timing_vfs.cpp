/*
 * Wraps SQLite's default VFS in one that forwards file operations to it and adds the time spent in
 * xSync to a process-wide counter. install() copies the platform's VFS, swaps in its own open and
 * registers the copy as the default. From then on timedOpen puts a small wrapper ahead of the
 * platform's file and gives SQLite a method table whose entries unwrap the file and forward the
 * call. A connection keeps the VFS it was opened with, so installing has to come first.
 */
#include "sync_timing_vfs.h"

#include <atomic>
#include <chrono>
#include <sqlite3.h>

namespace orvat::bench {

namespace {

std::atomic<qint64> g_syncNanoseconds{0};
sqlite3_vfs *g_platform = nullptr;
sqlite3_vfs g_timing;

// Our file: the platform's file follows it in the same allocation.
struct TimedFile
{
    // Must stay the first member: SQLite hands back a pointer to this base, and realOf casts it to
    // the whole TimedFile.
    sqlite3_file base;
    sqlite3_file *real;
};

sqlite3_file *realOf(sqlite3_file *file)
{
    return reinterpret_cast<TimedFile *>(file)->real;
}

const sqlite3_io_methods *methodsOf(sqlite3_file *file)
{
    return realOf(file)->pMethods;
}

int timedClose(sqlite3_file *f)
{
    return methodsOf(f)->xClose(realOf(f));
}
int timedRead(sqlite3_file *f, void *data, int amount, sqlite3_int64 offset)
{
    return methodsOf(f)->xRead(realOf(f), data, amount, offset);
}
int timedWrite(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
{
    return methodsOf(f)->xWrite(realOf(f), data, amount, offset);
}
int timedTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return methodsOf(f)->xTruncate(realOf(f), size);
}
int timedSync(sqlite3_file *f, int flags)
{
    const auto start = std::chrono::steady_clock::now();
    const int rc = methodsOf(f)->xSync(realOf(f), flags);
    // Atomic because connections on several threads may sync at once. Their times add up, so two
    // parallel syncs of 5 ms count as 10, and a failed sync counts too.
    g_syncNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    return rc;
}
int timedFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return methodsOf(f)->xFileSize(realOf(f), size);
}
int timedLock(sqlite3_file *f, int level)
{
    return methodsOf(f)->xLock(realOf(f), level);
}
int timedUnlock(sqlite3_file *f, int level)
{
    return methodsOf(f)->xUnlock(realOf(f), level);
}
int timedCheckReservedLock(sqlite3_file *f, int *out)
{
    return methodsOf(f)->xCheckReservedLock(realOf(f), out);
}
int timedFileControl(sqlite3_file *f, int op, void *arg)
{
    return methodsOf(f)->xFileControl(realOf(f), op, arg);
}
int timedSectorSize(sqlite3_file *f)
{
    return methodsOf(f)->xSectorSize(realOf(f));
}
int timedDeviceCharacteristics(sqlite3_file *f)
{
    return methodsOf(f)->xDeviceCharacteristics(realOf(f));
}
int timedShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out)
{
    // The shared-memory methods came with version 2 of the method table, so an older table has no
    // such entry to read.
    if (methodsOf(f)->iVersion < 2)
        return SQLITE_IOERR;
    return methodsOf(f)->xShmMap(realOf(f), region, size, extend, out);
}
int timedShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    if (methodsOf(f)->iVersion < 2)
        return SQLITE_IOERR;
    return methodsOf(f)->xShmLock(realOf(f), offset, n, flags);
}
void timedShmBarrier(sqlite3_file *f)
{
    if (methodsOf(f)->iVersion >= 2)
        methodsOf(f)->xShmBarrier(realOf(f));
}
int timedShmUnmap(sqlite3_file *f, int deleteFlag)
{
    if (methodsOf(f)->iVersion < 2)
        return SQLITE_OK;
    return methodsOf(f)->xShmUnmap(realOf(f), deleteFlag);
}
int timedFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out)
{
    // A null page with SQLITE_OK tells SQLite that nothing is mapped here, and it falls back to
    // xRead.
    if (methodsOf(f)->iVersion < 3) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return methodsOf(f)->xFetch(realOf(f), offset, amount, out);
}
int timedUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *page)
{
    if (methodsOf(f)->iVersion < 3)
        return SQLITE_OK;
    return methodsOf(f)->xUnfetch(realOf(f), offset, page);
}

// Declares version 3 whatever the platform's file offers; the version checks in the functions
// above answer for older tables. The entries must keep the order of SQLite's struct.
const sqlite3_io_methods kTimedMethods = {
    3,
    timedClose,
    timedRead,
    timedWrite,
    timedTruncate,
    timedSync,
    timedFileSize,
    timedLock,
    timedUnlock,
    timedCheckReservedLock,
    timedFileControl,
    timedSectorSize,
    timedDeviceCharacteristics,
    timedShmMap,
    timedShmLock,
    timedShmBarrier,
    timedShmUnmap,
    timedFetch,
    timedUnfetch,
};

int timedOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *timed = reinterpret_cast<TimedFile *>(file);
    // The first byte after the wrapper, in the room that szOsFile reserved.
    timed->real = reinterpret_cast<sqlite3_file *>(timed + 1);
    const int rc = g_platform->xOpen(g_platform, name, timed->real, flags, outFlags);
    // SQLite calls xClose after a failed open if pMethods is set, so the wrapper mirrors the
    // platform's choice and null stays null.
    timed->base.pMethods = timed->real->pMethods ? &kTimedMethods : nullptr;
    return rc;
}

} // namespace

bool SyncTimingVfs::install()
{
    // Looking up the default again would find g_timing itself, and each open would then forward to
    // itself without end.
    if (g_platform)
        return true;
    g_platform = sqlite3_vfs_find(nullptr);
    if (!g_platform)
        return false;
    // Everything but opening stays the platform's own, with its own data.
    g_timing = *g_platform;
    g_timing.pNext = nullptr;
    g_timing.zName = "sync_timing";
    // SQLite allocates this many bytes per file: a wrapper of 16 and a platform file of 120 would
    // make 136.
    g_timing.szOsFile = int(sizeof(TimedFile)) + g_platform->szOsFile;
    g_timing.xOpen = timedOpen;
    return sqlite3_vfs_register(&g_timing, 1) == SQLITE_OK;
}

qint64 SyncTimingVfs::syncNanoseconds()
{
    // The total is never reset, so the cost of one stretch of work is the difference between two
    // readings.
    return g_syncNanoseconds.load();
}

} // namespace orvat::bench
