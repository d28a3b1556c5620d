#pragma once

#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

class LegalRuntime;

// Before a feature sends the proof of an optional purpose ("contact_match",
// "diagnostic_feedback"), or the sign-in page acts while a "bootstrap" update
// blocks: true when the scope has no remote update or the user accepted it,
// possibly right now on the update page this shows above `context`'s
// application. The runtime is the one of `context`'s provider scope unless given.
QCoro::Task<bool> ensureRemoteLegalScope(QWidget *context, QString scope,
                                         std::shared_ptr<LegalRuntime> runtime = nullptr);

} // namespace orvat
