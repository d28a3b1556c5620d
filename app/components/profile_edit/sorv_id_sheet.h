#pragma once

#include "app/api/mine/sorv_id_repository.h"

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// The Sorv number sheet over the kit's text-input sheet: reads the settings,
// lets the number change when the service allows it (the rule, a
// confirmation, then the change), else says when it next may. Resolves with
// the new settings after a change, nothing otherwise. Once `stillCurrent`
// answers false the sheet applies nothing more.
QCoro::Task<std::optional<SorvIdSettings>> showSorvIdSheet(const QWidget *context,
                                                           std::shared_ptr<SorvIdRepository> repository,
                                                           std::function<bool()> stillCurrent = {});

// "确认修改 Sorv 号？" with "再想想" and "确认修改": true for the latter.
QCoro::Task<bool> confirmSorvIdChange(const QWidget *context, QString sorvId, qint64 cooldownDays);

} // namespace orvat
