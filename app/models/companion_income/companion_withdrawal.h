#pragma once

#include "app/models/companion/companion_benefit.h"

#include <QString>
#include <optional>

namespace orvat {

// The fewest fen one withdrawal may ask for, and the step it moves in.
inline constexpr qint64 kCompanionWithdrawalStepMinor = 10000;
// The largest amount the field accepts: 10^10 yuan in fen.
inline constexpr qint64 kCompanionWithdrawalCapMinor = 1000000000000LL;

// The amount field's yuan (digits with at most two decimals, already trimmed)
// in fen; none for anything else or above the cap. Never overflows: a text of
// more than 13 significant digits is refused before it is converted.
std::optional<qint64> companionWithdrawalMinor(const QString &text);

// Whether `account` may apply for a withdrawal now: the channel is open, the
// account is neither restricted nor in debt, has not applied today, and holds
// at least one step. Both the income view and the withdrawal page ask this.
bool companionWithdrawalAllowed(const CompanionAccount &account);

// The largest whole number of steps not above the available cash (0 when
// there is none), with the cash held to the field's cap.
qint64 companionWithdrawalMaximumMinor(const CompanionAccount &account);

// Fen as the yuan the field takes ("300.00").
QString companionWithdrawalYuan(qint64 minor);

} // namespace orvat
