/*
 * Turns a post visibility into its API word and its Chinese label, and an API word back into the
 * enum.
 */
#include "post_visibility.h"

namespace orvat {

const QList<PostVisibility> &allPostVisibilities()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QList<PostVisibility> all{
        PostVisibility::everyone, PostVisibility::friendsAndFollowers, PostVisibility::onlyMe};
    return all;
}

PostVisibility postVisibilityFromApi(const QString &value)
{
    // The match is exact, case included: "private" gives onlyMe, while "Private" falls through to
    // everyone.
    if (value == QLatin1String("friends"))
        return PostVisibility::friendsAndFollowers;
    if (value == QLatin1String("private"))
        return PostVisibility::onlyMe;
    return PostVisibility::everyone;
}

QString postVisibilityApiValue(PostVisibility visibility)
{
    switch (visibility) {
    case PostVisibility::friendsAndFollowers:
        return QStringLiteral("friends");
    case PostVisibility::onlyMe:
        return QStringLiteral("private");
    case PostVisibility::everyone:
        // Leaves the switch for the return below, which also catches a value outside the
        // enumerators.
        break;
    }
    return QStringLiteral("public");
}

QString postVisibilityLabel(PostVisibility visibility)
{
    switch (visibility) {
    case PostVisibility::friendsAndFollowers:
        return QStringLiteral("好友与粉丝");
    case PostVisibility::onlyMe:
        return QStringLiteral("仅自己");
    case PostVisibility::everyone:
        break;
    }
    return QStringLiteral("所有人");
}

} // namespace orvat
