#pragma once

#include "legal_stage_context.h"

#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The loader of the application's first start-up gate: loads and verifies the
// legal release shipped with the application, then yields the consent gate.
// Once consent is read or given, the gate shows the remote legal host around
// the application `buildApplication` builds (the start-up stage of the
// signed-in application). Fails when the release cannot be loaded; the start-up
// gate shows "协议文件校验失败，请重试".
QCoro::Task<QWidget *> loadConsentApplication(LegalStageContext context,
                                              std::function<QWidget *()> buildApplication);

} // namespace orvat
