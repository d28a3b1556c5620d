#pragma once

#include "preferences_document.h"

#include <QString>

namespace orvat {

// Blocking reads and writes of the preferences file; run them off the UI thread.

struct PreferencesLoad
{
    std::optional<PreferencesDocument> document; // nothing: the file could not be read
    QString error;
};

// A missing file reads as empty. A file that is not a preferences object is
// moved aside to "<path>.corrupt" (so nothing is lost) and reads as empty.
PreferencesLoad loadPreferencesFile(const QString &path);

// Replaces the file as a whole (temporary file, then rename): on failure the
// old file stays as it was.
bool savePreferencesFile(const QString &path, const QByteArray &bytes);

} // namespace orvat
