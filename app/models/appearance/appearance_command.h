#pragma once

#include "appearance_values.h"

namespace orvat {

// The command kinds, as the wire spells them.
namespace AppearanceCommandKind {
inline const QString saveAppearance = QStringLiteral("save_appearance");
inline const QString saveTheme = QStringLiteral("save_theme");
inline const QString restoreAppearance = QStringLiteral("restore_appearance");
bool isKnown(const QString &kind);
} // namespace AppearanceCommandKind

// One change request. Kept as it is once built: a command whose answer was
// lost is resent only unchanged (same operation id and revision).
struct AppearanceCommand
{
    QString operationId;
    qint64 expectedRevision = 0;
    QString kind;
    QStringList updateMask; // wire field names
    AppearanceValues values;

    // Always the seven keys; a field outside the mask is null.
    OrderedJson toJson() const;

    friend bool operator==(const AppearanceCommand &, const AppearanceCommand &) = default;
};

} // namespace orvat
