#pragma once

#include "framework/json/json.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat::standin {

class Router;
struct EndpointContext;

// One set of frame, badge and theme as the service keeps it.
struct AppearanceValuesRecord
{
    std::optional<QString> frameId;
    bool badgeVisible = false;
    std::optional<QString> themeId;
};

// An account's appearance: its revision, what it chose, the last choice it can
// restore, the answers of its commands by operation id, and what the control
// scripted for it.
struct AppearanceAccount
{
    qint64 revision = 0;
    AppearanceValuesRecord preferences;
    std::optional<AppearanceValuesRecord> restore;
    QHash<QString, QByteArray> answers; // operation id -> the recorded answer
    QSet<QString> lostAnswers;          // operation ids whose answers never arrive
    bool loseNextAnswer = false;
    bool failNextSnapshot = false;
    std::optional<QString> operationReadState; // "processing" or "not_found"
    int operationReadsLeft = 0;
    qint64 projectionSeconds = 600;
};

// Every account's appearance, in memory (a restart starts from the seed).
// 13800000001 starts with frame 02, the badge and theme 01, and a restorable
// choice; everyone else with nothing.
class AppearanceWorld
{
public:
    AppearanceAccount &account(qint64 userId, const QString &phone);

private:
    QHash<qint64, AppearanceAccount> m_accounts;
};

// GET  /api/v1/membership/appearance/v2: the snapshot with the six frames and
//      three themes (frame 05 and theme 03 unavailable; none has an address,
//      only packaged artwork makes one usable).
// POST /api/v1/membership/appearance/v2/commands: seven keys; a known
//      operation id answers its recorded operation; a stale revision is
//      "rejected" with "revision_conflict", an unavailable resource
//      "rejected" with "resource_unavailable"; a mask field outside the kind's
//      is 400; else "succeeded" with the new snapshot.
// GET  /api/v1/membership/operations/v2/{id}: the recorded operation, else
//      "not_found".
// GET  /api/v1/users/{id}/membership-appearance/v2: the effective values,
//      evaluated now and valid for 10 minutes (or what the control set).
void addAppearanceRoutes(Router &router, EndpointContext &context, AppearanceWorld &world);

// The snapshot as the service answers it.
OrderedJson appearanceSnapshotJson(const AppearanceAccount &account);

} // namespace orvat::standin
