#pragma once

#include <QString>

namespace orvat {

// Which GET paths ask the service for the second comment presentation.
class CommentPresentationPolicy
{
public:
    static bool applies(const QString &path);

    static QString queryKey() { return QStringLiteral("comment_presentation"); }
    static QString version() { return QStringLiteral("v2"); }
};

} // namespace orvat
