#pragma once

#include "framework/files/private_file.h"
#include "preferences_document.h"

#include <QString>

namespace orvat {

// Blocking reads and writes of the preferences file; run them off the UI thread.

// A file that was no preferences document, moved aside so nothing is lost.
struct PreferencesDamage
{
    QString reason; // "empty", "invalid_utf8", "not_json" or "not_an_object"
    QString keptAs; // the copy's file name beside the file; empty if it could not be moved
};

struct PreferencesLoad
{
    std::optional<PreferencesDocument> document; // nothing: the file could not be read
    QString error;
    std::optional<PreferencesDamage> damage;
};

// The damaged copies kept beside the file, newest first; older ones are deleted.
inline constexpr int kKeptDamagedPreferences = 3;

// A missing file reads as empty. A file that is not a preferences object is
// moved aside to "<name>.corrupt-<n>" (n counting up, so each damage keeps
// its own copy) and reads as empty.
PreferencesLoad loadPreferencesFile(const QString &path);

// Replaces the file as a whole (temporary file, then rename): on failure the
// old file stays as it was. True only once the new bytes and the rename are
// on the disk, so a caller told "saved" keeps the value across a power loss;
// when only the folder could not be synced the new file may be in place, but
// the answer is still false. The file is made readable by the user only, and
// so is its folder, whatever the umask: it holds the device id.
bool savePreferencesFile(const QString &path, const QByteArray &bytes,
                         const DiskSync &sync = systemDiskSync());

} // namespace orvat
