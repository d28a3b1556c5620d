/*
 * Holds the fixed list of report reasons and decides which picked images can be evidence, under
 * what type and name. The rules keep no state of their own. fileName compares its type exactly, so
 * it expects the lower-case form that mimeType returns.
 */
#include "report_evidence.h"

namespace orvat {

const QList<ReportReason> &reportReasons()
{
    // Built once, on the first call; every caller then shares this list by reference.
    static const QList<ReportReason> reasons{
        {QStringLiteral("spam"), QStringLiteral("垃圾广告")},
        {QStringLiteral("harassment"), QStringLiteral("骚扰或人身攻击")},
        {QStringLiteral("pornography"), QStringLiteral("色情低俗")},
        {QStringLiteral("violence"), QStringLiteral("暴力或危险内容")},
        {QStringLiteral("fraud"), QStringLiteral("诈骗或虚假信息")},
        {QStringLiteral("illegal_content"), QStringLiteral("违法违规内容")},
        {QStringLiteral("other"), QStringLiteral("其他问题")},
    };
    return reasons;
}

namespace ReportEvidenceRules {

namespace {
const QString kJpeg = QStringLiteral("image/jpeg");
const QString kPng = QStringLiteral("image/png");
const QString kWebp = QStringLiteral("image/webp");
} // namespace

std::optional<QString> mimeType(const QString &declaredType, const QString &fileName)
{
    // A declared " Image/PNG " becomes "image/png" and wins even over a name ending in ".jpg".
    // Another type, such as "image/gif", is not refused here: the name still gets its say.
    const QString declared = declaredType.trimmed().toLower();
    if (declared == kJpeg || declared == kPng || declared == kWebp)
        return declared;
    // Only the last segment: a folder named "x.png" says nothing of the file.
    const QString name = fileName.section(QLatin1Char('/'), -1).toLower();
    if (name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".jpeg")))
        return kJpeg;
    if (name.endsWith(QLatin1String(".png")))
        return kPng;
    if (name.endsWith(QLatin1String(".webp")))
        return kWebp;
    return std::nullopt;
}

QString fileName(const QString &pickedName, const QString &mimeType)
{
    const QString name = pickedName.trimmed();
    // Any dot counts as an extension, so "shot.heic" stays as picked, while "shot" with image/png
    // becomes "report-evidence.png".
    if (!name.isEmpty() && name.contains(QLatin1Char('.')))
        return name;
    if (mimeType == kPng)
        return QStringLiteral("report-evidence.png");
    if (mimeType == kWebp)
        return QStringLiteral("report-evidence.webp");
    return QStringLiteral("report-evidence.jpg");
}

bool sizeAccepted(qint64 bytes)
{
    // The limit itself passes: 5242880 bytes are accepted, one more is not.
    return bytes > 0 && bytes <= maxBytes;
}

} // namespace ReportEvidenceRules

} // namespace orvat
