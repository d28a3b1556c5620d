#pragma once

#include "appearance_snapshot.h"

namespace orvat {

// What the service recorded of one command.
struct AppearanceOperation
{
    QString operationId;
    QString state;               // one of the states below
    std::optional<QString> kind; // absent only for "not_found" and "unknown"
    std::optional<AppearanceSnapshot> result;
    std::optional<QString> errorSymbol;

    static inline const QString received = QStringLiteral("received");
    static inline const QString accepted = QStringLiteral("accepted");
    static inline const QString processing = QStringLiteral("processing");
    static inline const QString succeeded = QStringLiteral("succeeded");
    static inline const QString rejected = QStringLiteral("rejected");
    static inline const QString notFound = QStringLiteral("not_found");
    static inline const QString unknown = QStringLiteral("unknown");

    // Strict: an unknown state or kind, or a broken result, rejects it.
    static AppearanceOperation decode(const Json &json);

    friend bool operator==(const AppearanceOperation &, const AppearanceOperation &) = default;
};

} // namespace orvat
