#pragma once

#include <QList>
#include <QString>

namespace orvat {

// Who may see the account's posts.
enum class PostVisibility {
    everyone,            // "public", "所有人"
    friendsAndFollowers, // "friends", "好友与粉丝"
    onlyMe,              // "private", "仅自己"
};

// The three in the order the sheet lists them.
const QList<PostVisibility> &allPostVisibilities();

// "friends" and "private" as named; anything else, also nothing, is everyone.
PostVisibility postVisibilityFromApi(const QString &value);
QString postVisibilityApiValue(PostVisibility visibility);
QString postVisibilityLabel(PostVisibility visibility);

} // namespace orvat
