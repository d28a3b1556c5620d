#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// One reason a user can give for a report: the API's `reason_code` and its label.
struct ReportReason
{
    QString code;
    QString label;

    friend bool operator==(const ReportReason &, const ReportReason &) = default;
};

// One screenshot of a report: the bytes to upload under `fileName` as
// `mimeType`, and the asset id the upload gave (empty until uploaded once;
// kept for every later attempt).
struct ReportEvidence
{
    QByteArray bytes;
    QString fileName;
    QString mimeType;
    QString assetId;
};

// The reasons of the report page, in the order it offers them.
const QList<ReportReason> &reportReasons();

// Evidence screenshots: what a report may carry and how each is named.
namespace ReportEvidenceRules {

inline constexpr int maxCount = 3;
inline constexpr qint64 maxBytes = 5 * 1024 * 1024;

// "image/jpeg", "image/png" or "image/webp": the declared type when it is one
// of them (blanks and case aside), else the one the name's extension gives;
// nothing for any other file.
std::optional<QString> mimeType(const QString &declaredType, const QString &fileName);

// The picked name when it has an extension, else "report-evidence." and the
// type's ("jpg" unless PNG or WebP).
QString fileName(const QString &pickedName, const QString &mimeType);

// Neither empty nor larger than maxBytes.
bool sizeAccepted(qint64 bytes);

} // namespace ReportEvidenceRules

} // namespace orvat
