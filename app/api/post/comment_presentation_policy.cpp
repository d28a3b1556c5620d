#include "comment_presentation_policy.h"

#include <QRegularExpression>

namespace orvat {

bool CommentPresentationPolicy::applies(const QString &path)
{
    // anchoredPattern: the whole text must match, a trailing newline included.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("/(home|feeds/(discovery|following)|me/(posts|bookmarks)"
                       "|communities/[0-9]+/posts|users/[0-9]+/(profile|posts)"
                       "|creators/[0-9]+(/posts)?|search/results)")));
    return pattern.match(path).hasMatch();
}

} // namespace orvat
