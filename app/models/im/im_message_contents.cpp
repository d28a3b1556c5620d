/*
 * Picks which of a picture's two optional URLs to show, in the order each caller prefers.
 */
#include "im_message_contents.h"

#include <initializer_list>

namespace orvat {

namespace {
// A URL of only spaces counts as missing, so the next candidate gets its turn.
QString firstNonBlank(std::initializer_list<const std::optional<QString> *> candidates)
{
    for (const auto *candidate : candidates) {
        if (*candidate) {
            const QString trimmed = (*candidate)->trimmed();
            if (!trimmed.isEmpty())
                return trimmed;
        }
    }
    return {};
}
} // namespace

QString ImImageContent::displayUrl() const
{
    return firstNonBlank({&thumbnailUrl, &url});
}

QString ImImageContent::previewUrl() const
{
    return firstNonBlank({&url, &thumbnailUrl});
}

} // namespace orvat
