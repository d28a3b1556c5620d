/*
 * Stands in for the profile repository so that a test decides when each call ends and in which
 * order. Each fetch records its argument, stores a new task source and returns that source's task,
 * which stays pending until an answer or fail method is given the call's index. Profile calls and
 * page calls are counted separately, each from 0. The free functions build the posts, pages and
 * profiles used as answers.
 */
#pragma once

#include <utility>

#include "app/api/profile/public_user_profile_repository.h"
#include "framework/async/shared_task.h"

#include <QList>
#include <exception>

namespace orvat::test {

// Profiles and post pages answered by hand, one per call, in call order.
class ScriptedPublicProfileRepository final : public PublicUserProfileRepository
{
public:
    // Index n here is the call answered by answerProfile(n) or failProfile(n); postCursors pairs
    // with the page calls in the same way.
    QList<qint64> profileReads;
    QList<std::optional<QString>> postCursors;

    QCoro::Task<PublicUserProfile> fetchProfile(qint64 userId) override
    {
        profileReads.append(userId);
        m_profiles.append(SharedTaskSource<PublicUserProfile>());
        return m_profiles.last().task().result();
    }
    // The user id is not recorded, so a test can check only the cursor of a page call.
    QCoro::Task<CursorPage<FeedPost>> fetchPosts(qint64, std::optional<QString> cursor) override
    {
        postCursors.append(cursor);
        m_posts.append(SharedTaskSource<CursorPage<FeedPost>>());
        return m_posts.last().task().result();
    }

    // The call must already have been made, because the index is used unchecked by the script. The
    // same holds for the other answer and fail methods.
    void answerProfile(qsizetype call, PublicUserProfile profile)
    {
        m_profiles[call].setValue(std::move(profile));
    }
    void failProfile(qsizetype call, std::exception_ptr error)
    {
        m_profiles[call].setError(error);
    }
    void answerPosts(qsizetype call, CursorPage<FeedPost> page)
    {
        m_posts[call].setValue(std::move(page));
    }
    void failPosts(qsizetype call, std::exception_ptr error) { m_posts[call].setError(error); }

    // Ends the calls never answered (see UnansweredCallsEnd).
    void abandonUnanswered()
    {
        // Moves the sources into locals, which are destroyed on return. The members are already
        // empty by then, so code woken by that does not find them half torn down.
        const auto profiles = std::exchange(m_profiles, {});
        const auto posts = std::exchange(m_posts, {});
    }

private:
    QList<SharedTaskSource<PublicUserProfile>> m_profiles;
    QList<SharedTaskSource<CursorPage<FeedPost>>> m_posts;
};

inline FeedPost feedPost(qint64 id)
{
    FeedPost post;
    post.id = id;
    post.title = QStringLiteral("帖子 %1").arg(id);
    return post;
}

// The defaults describe a last page: nothing more to load and no cursor.
inline CursorPage<FeedPost> postPage(QList<qint64> ids, bool hasMore = false,
                                     std::optional<QString> cursor = std::nullopt)
{
    CursorPage<FeedPost> page;
    for (qint64 id : ids)
        page.items.append(feedPost(id));
    page.hasMore = hasMore;
    page.nextCursor = std::move(cursor);
    return page;
}

inline PublicUserProfile publicProfile(qint64 id, const char *state = "none",
                                       CursorPage<FeedPost> recent = {})
{
    PublicUserProfile profile;
    profile.id = id;
    profile.nickname = QStringLiteral("阿青");
    profile.relationship.state = QString::fromLatin1(state);
    // Must be read before the page is moved from on the next line. The count therefore equals the
    // posts passed in, even when the page says there are more.
    profile.postCount = recent.items.size();
    profile.recentPosts = std::move(recent);
    return profile;
}

} // namespace orvat::test
