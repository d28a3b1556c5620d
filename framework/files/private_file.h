#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace orvat {

// Files only their owner may read, written so that a crash or a power loss
// leaves either the old file or the new one, never a mix. Blocking: run them
// off the UI thread.
//
//   const QString error = writePrivateFile(folder + "/draft.json", bytes);
//   if (!error.isEmpty()) ...  // the old file is still there, whole
//
// What the stores of the app keep on disk (drafts, preferences) goes through
// writePrivateFile; a folder of cached files is made with makePrivateFolder.

// How a written file and the folder that names it reach the disk. `file` gets
// the open descriptor of the temporary file before the rename, `folder` the
// folder's path after it; either answers false when the disk did not confirm.
struct DiskSync
{
    std::function<bool(int descriptor)> file;
    std::function<bool(const QString &folder)> folder;
};

// fsync(2) of the file, then of the folder.
DiskSync systemDiskSync();

// How writePrivateFile reaches the disk; tests replace parts of it.
struct PrivateFileWrite
{
    // Moves the temporary file onto the target, replacing it; false with
    // `error` set on failure. rename(2) when empty.
    using Rename = std::function<bool(const QString &from, const QString &to, QString *error)>;

    DiskSync sync = systemDiskSync();
    Rename rename;
};

// Makes `path` (and its parents) a folder, closed to everyone but its owner
// (0700): a new one is made so, one already there loses the rights of group
// and others whatever the umask made it with. False when it is no folder or
// its rights cannot be set.
bool makePrivateFolder(const QString &path);

// Replaces the file at `path` as a whole: its folder made private, the bytes
// written to "<path>.tmp" (opened 0600 before any byte is written), flushed
// to the disk, renamed over `path`, then the folder flushed, so that the new
// bytes and the rename both survive a power loss once this answers. Empty
// when done; otherwise what failed, with the old file as it was and the
// temporary file removed (only a kill can leave one, which the next write
// replaces). When only the folder could not be flushed, the new file may
// already be in place, but the answer is still a failure.
QString writePrivateFile(const QString &path, const QByteArray &bytes,
                         const PrivateFileWrite &how = {});

} // namespace orvat
