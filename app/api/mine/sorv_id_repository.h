#pragma once

#include "app/models/mine/sorv_id_settings.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace orvat {

// The account's public number. Fails with ApiException: 40901 when the new
// number is taken, 40904 when the current one is no longer `expectedCurrentId`.
class SorvIdRepository
{
public:
    virtual ~SorvIdRepository() = default;

    virtual QCoro::Task<SorvIdSettings> fetch() = 0;
    // Answers the settings after the change (the new number, the cooldown).
    virtual QCoro::Task<SorvIdSettings> change(QString sorvId, QString expectedCurrentId) = 0;
};

} // namespace orvat
