#pragma once

#include "framework/state/provider.h"

#include <QMap>
#include <QString>

namespace orvat {

// Payment attempts started from this device and not yet settled: booking id to
// payment attempt id. One map per session identity, empty at first.
class CompanionPendingPayments : public StateNotifier<QMap<QString, QString>>
{
public:
    explicit CompanionPendingPayments(QMap<QString, QString> initial = {})
        : StateNotifier(std::move(initial))
    {}

    // Replaces the map by a copy without `bookingId`.
    void forget(const QString &bookingId)
    {
        QMap<QString, QString> next = state();
        next.remove(bookingId);
        setState(std::move(next));
    }
};

std::shared_ptr<CompanionPendingPayments> makeCompanionPendingPayments(Ref &ref);
inline const StateNotifierProvider<CompanionPendingPayments>
    companionPendingPaymentsProvider(makeCompanionPendingPayments);

} // namespace orvat
