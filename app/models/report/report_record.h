#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace orvat {

// One report the user filed, as the service answers it with what became of
// it. Every text is the value's text form ("" when absent); a time that does
// not parse is absent.
struct ReportRecord
{
    qint64 id = 0;
    QString status;
    QString reasonCode;
    // The reporter's own note.
    QString reasonNote;
    // The platform's explanation.
    QString decisionReasonNote;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> handledAt;

    // FormatException when `data` is no object or its id is missing or not
    // a whole number.
    static ReportRecord fromJson(const Json &data);

    friend bool operator==(const ReportRecord &, const ReportRecord &) = default;
};

// "处理中", "举报已处理", "举报未被采纳", else "状态待更新".
QString reportStatusLabel(const QString &status);

} // namespace orvat
