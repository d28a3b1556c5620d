#pragma once

#include "app/models/companion/companion_page.h"
#include "framework/state/provider.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// A proposal that a new service person takes over a time segment of a
// booking; both the buyer and the new service person accept it, and the
// handover happens on site with the buyer's code.
struct CompanionReplacement
{
    QString id;
    qint64 version = 0;
    // Sent back when the buyer asks for a handover code; none when absent.
    std::optional<qint64> bookingVersion;
    QString bookingId;
    // `provider_name`, or `new_provider_name` when that is absent or null.
    QString newProviderName;
    QString oldProviderName;
    QString bookingStatus;
    QString locationName;
    QString status;
    QString productTitle;
    QString rules;
    // None when the key is absent or null; true for true or the number 1.
    std::optional<bool> buyerAccepted;
    std::optional<bool> providerAccepted;
    std::optional<QDateTime> expiresAt;
    qint64 adults = 0;
    qint64 children = 0;
    std::optional<qint64> newProviderIncomeMinor;
    std::optional<QDateTime> startAt;
    std::optional<QDateTime> endAt;
    QStringList allowedActions;

    bool can(const QString &action) const { return allowedActions.contains(action); }

    static CompanionReplacement fromJson(const Json &object);
    friend bool operator==(const CompanionReplacement &, const CompanionReplacement &) = default;
};

// The status's label ("等待双方确认"); "替换状态待核验" for an unknown one.
QString companionReplacementStatus(const QString &status);
// The hero's explanation under the status.
QString companionReplacementExplanation(const CompanionReplacement &replacement);
// "已确认", "待确认" or "待同步" of a three-valued confirmation.
QString companionReplacementConfirmation(const std::optional<bool> &accepted);
// The segment: both ends' times, "待确认" for a missing one.
QString companionReplacementSpan(const CompanionReplacement &replacement);
// Whether a typed handover code has the six digits the service expects.
bool companionHandoverCodeValid(const QString &code);

// The list holds the first page only; this many items or more get the note
// that older records are not shown.
inline constexpr int kCompanionReplacementListNoteAt = 100;

// The replacements of one booking, or every offer of the signed-in service
// person when the booking id is empty; the first page only.
QCoro::Task<CompanionPage<CompanionReplacement>> loadCompanionReplacements(Ref ref,
                                                                           QString bookingId);
inline const FutureProviderFamily<CompanionPage<CompanionReplacement>, QString>
    companionReplacementsProvider(loadCompanionReplacements, AutoDispose);

// One replacement (GET /replacement-offers/{id}).
QCoro::Task<CompanionReplacement> loadCompanionReplacementDetail(Ref ref, QString replacementId);
inline const FutureProviderFamily<CompanionReplacement, QString>
    companionReplacementDetailProvider(loadCompanionReplacementDetail, AutoDispose);

} // namespace orvat
