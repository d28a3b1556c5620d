/*
 * Downloads a recorded legal document again and returns its text once the bytes match the recorded
 * hash. The record is checked before any network use, and the body is decoded last.
 */
#include "historical_legal_document.h"

#include "app/models/legal/legal_errors.h"
#include "app/models/legal/legal_patterns.h"
#include "framework/crypto/sha256.h"
#include "legal_document_download.h"
#include "legal_web_origin.h"

namespace orvat {

namespace {
// A non-object, a missing key and a non-string value all give an empty string, leaving the verdict
// to the caller's pattern checks.
QString textOf(const OrderedJson &document, const char *key)
{
    if (!document.is_object())
        return {};
    const auto it = document.find(key);
    return it != document.end() && it->is_string() ? toQString(it->get<std::string>()) : QString();
}
} // namespace

QCoro::Task<QString> loadHistoricalLegalDocument(OrderedJson document, QString webOrigin,
                                                 std::shared_ptr<Clock> clock)
{
    const QString revision = textOf(document, "revision");
    const QString sha = textOf(document, "sha256");
    if (!LegalPatterns::isDocumentRevision(revision) || !LegalPatterns::isSha256Hex(sha))
        throw LegalFormatError(QStringLiteral("Invalid historical document"));

    LegalDownloadLimits limits;
    limits.connectTimeout = std::chrono::seconds(15);
    limits.receiveTimeout = std::chrono::seconds(15);
    // The downloader has to stay in this frame until the body is in: its destructor calls close(),
    // which would cancel the transfer.
    auto downloader = LegalDocumentDownloader::create(limits, std::move(clock));
    // Closed on every path when the last reference goes.
    const QString url = legalReleaseDocumentUrl(webOrigin, revision);
    auto fetching = downloader->fetch(url);
    const QByteArray body = co_await std::move(fetching);
    // The hash covers the raw bytes, before decoding.
    if (body.isEmpty() || Sha256::hex(body) != sha)
        throw LegalFormatError(QStringLiteral("Historical document hash mismatch"));
    co_return decodeLegalDocument(body);
}

} // namespace orvat
