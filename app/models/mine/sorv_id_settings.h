#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// The public number and whether it may change now (GET/PUT "/me/sorv-id").
struct SorvIdSettings
{
    QString sorvId;
    bool canChange = false; // only the JSON true allows a change
    qint64 cooldownDays = 180;
    std::optional<QDateTime> nextChangeAt;
    qint64 profileVersion = 0;

    // Numbers are rounded down; a missing or unreadable time is absent.
    static SorvIdSettings fromJson(const Json &data);

    friend bool operator==(const SorvIdSettings &, const SorvIdSettings &) = default;
};

// 6 to 20 characters: a letter, then letters, digits or underscores.
bool isValidSorvId(const QString &sorvId);

} // namespace orvat
