#pragma once

#include "preferences_document.h"
#include "preferences_file.h"

#include <QVariant>
#include <memory>

namespace orvat {

// The preferences as the plug-in holds them between calls: the document and
// the file's bytes as last read or written, so an unchanged write is seen
// without serialising the old document again.
struct PreferencesState
{
    PreferencesDocument document;
    QByteArray bytes;
};

// One call on the preferences.
struct PreferencesChange
{
    enum class Kind { GetAll, Set, Remove, Clear };
    Kind kind = Kind::GetAll;
    QString key; // the key, or the prefix for Clear
    QVariant value;
};

struct PreferencesOutcome
{
    std::shared_ptr<PreferencesState> state; // null: the file could not be read
    QString error;                           // why it could not be read
    std::optional<PreferencesDamage> damage; // a damaged file was moved aside
    bool saved = false;                      // a change is on disk (or changed nothing)
    QVariantList entries;                    // for GetAll
};

// Reads the file first when `state` is null, then runs `change`, replacing the
// file when the document changed. Blocking, and for a big document slow: run
// it on a worker thread. The state it is given is released there too, so the
// UI thread never copies, serialises, compares or frees a document.
PreferencesOutcome runPreferencesCall(QString path, std::shared_ptr<PreferencesState> state,
                                      PreferencesChange change);

} // namespace orvat
