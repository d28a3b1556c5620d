#pragma once

#include "framework/async/clock.h"

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class DiagnosticErrorStore;
class MessageAlertDiagnostics;

struct PackageVersion
{
    QString version;
    QString buildNumber;
};

// What the report is assembled from; each part is supplied by its owner.
struct AppDiagnosticsSources
{
    std::function<QCoro::Task<PackageVersion>()> readPackageInfo;
    std::shared_ptr<DiagnosticErrorStore> errors;
    std::shared_ptr<MessageAlertDiagnostics> alerts;
    std::function<QString()> appearanceSummary;
    std::shared_ptr<Clock> clock; // bounds the package-information read
};

// The support report: build, page, recent API errors, recent alert decisions
// and the appearance read diagnostics, one fact per line.
QCoro::Task<QString> collectAppDiagnostics(QString pageName, AppDiagnosticsSources sources);

} // namespace orvat
