/*
 * Runs one preferences call from start to finish: loads the file if no state came in, applies the
 * change to a copy, and writes the copy's text only if it differs. The copy becomes the returned
 * state only after a successful write, so the caller can keep whatever state comes back.
 */
#include "preferences_call.h"

namespace orvat {

PreferencesOutcome runPreferencesCall(QString path, std::shared_ptr<PreferencesState> state,
                                      PreferencesChange change)
{
    PreferencesOutcome outcome;
    if (!state) {
        PreferencesLoad loaded = loadPreferencesFile(path);
        // Taken before the check below, so damage is reported even when no document could be
        // loaded.
        outcome.damage = std::move(loaded.damage);
        if (!loaded.document) {
            outcome.error = loaded.error;
            return outcome;
        }
        state = std::make_shared<PreferencesState>();
        state->document = std::move(*loaded.document);
        // The text to compare with is our own serialisation, not the bytes read, so a file that is
        // merely laid out differently is not rewritten.
        state->bytes = state->document.serialize();
    }

    if (change.kind == PreferencesChange::Kind::GetAll) {
        outcome.entries = state->document.entries();
        outcome.saved = true;
        outcome.state = std::move(state);
        return outcome;
    }

    auto next = std::make_shared<PreferencesState>(*state);
    switch (change.kind) {
    case PreferencesChange::Kind::GetAll:
        break;
    case PreferencesChange::Kind::Set:
        next->document.set(change.key, change.value);
        break;
    case PreferencesChange::Kind::Remove:
        next->document.remove(change.key);
        break;
    case PreferencesChange::Kind::Clear:
        next->document.removeWithPrefix(change.key);
        break;
    }
    next->bytes = next->document.serialize();

    // Compared as text: JSON equality would take 3 and 3.0 for the same value.
    if (next->bytes == state->bytes) {
        outcome.saved = true;
    } else if (savePreferencesFile(path, next->bytes)) {
        outcome.saved = true;
        state = std::move(next);
    }
    // Memory follows the file: a failed write leaves the old document in place.
    outcome.state = std::move(state);
    return outcome;
}

} // namespace orvat
