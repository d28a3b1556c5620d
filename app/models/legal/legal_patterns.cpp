/*
 * Tests texts against fixed patterns and builds the asset path of a document revision. The
 * patterns are anchored with \A and \z because $ would also accept a line break at the end.
 */
#include "legal_patterns.h"

#include <QRegularExpression>

namespace orvat::LegalPatterns {

namespace {
bool matches(const QString &text, const QRegularExpression &pattern)
{
    return pattern.match(text).hasMatch();
}
} // namespace

bool isSha256Hex(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[a-f0-9]{64}\\z"));
    return matches(text, pattern);
}

bool isDocumentRevision(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_-]{1,80}\\z"));
    return matches(text, pattern);
}

bool isReleaseAsset(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\Aassets/legal/releases/[A-Za-z0-9_-]+\\.html\\z"));
    return matches(text, pattern);
}

// Revision "privacy_3" gives "assets/legal/releases/privacy_3.html". A revision that passes
// isDocumentRevision gives a path that passes isReleaseAsset, as both allow the same characters.
QString assetOfRevision(const QString &revision)
{
    return QStringLiteral("assets/legal/releases/") + revision + QStringLiteral(".html");
}

bool isEventId(const QString &text)
{
    // Only the grouping and the lower-case digits are tested, not the version or variant digit.
    static const QRegularExpression pattern(
        QStringLiteral("\\A[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\z"));
    return matches(text, pattern);
}

bool isReleaseId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_.+-]{1,80}\\z"));
    return matches(text, pattern);
}

} // namespace orvat::LegalPatterns
