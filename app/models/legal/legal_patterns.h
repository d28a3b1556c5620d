#pragma once

#include <QString>

namespace orvat::LegalPatterns {

// "^[a-f0-9]{64}$": a SHA-256 digest in lower-case hexadecimal.
bool isSha256Hex(const QString &text);
// "^[A-Za-z0-9_-]{1,80}$": a document revision that may name a file.
bool isDocumentRevision(const QString &text);
// "^assets/legal/releases/[A-Za-z0-9_-]+\.html$": a shipped document's asset path.
bool isReleaseAsset(const QString &text);
// The asset path a remote document of `revision` must have.
QString assetOfRevision(const QString &revision);
// A UUID v4-shaped event id in lower case.
bool isEventId(const QString &text);
// "^[A-Za-z0-9_.+-]{1,80}$": a legal release id as consent events carry it.
bool isReleaseId(const QString &text);

} // namespace orvat::LegalPatterns
