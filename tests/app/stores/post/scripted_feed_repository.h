/*
 * Gives store tests a feed client whose answers arrive when the test decides. A scripted call
 * writes its arguments to the journal and asks a ScriptedAnswers list for the next task; the test
 * later completes that task by call index, with a value or an error, in whatever order suits it.
 * Posts, likes and comments are counted apart, so each list has its own index 0.
 */
#pragma once

#include "app/api/post/feed_repository.h"
#include "app/core/errors/api_exception.h"
#include "framework/async/shared_task.h"

#include <QList>
#include <QStringList>
#include <stdexcept>
#include <utility>

namespace orvat::test {

// Answers a test gives by hand, one per call, in call order.
template <typename T> class ScriptedAnswers
{
public:
    // Registers the call at once, since this is no coroutine. Its index is the size of the list
    // before it: the first call is 0, and calls() is 1 afterwards.
    QCoro::Task<T> next()
    {
        m_calls.append(SharedTaskSource<T>());
        return m_calls.last().task().result();
    }
    qsizetype calls() const { return m_calls.size(); }
    // The index must be below calls(), so the code under test has to make the call before it can
    // be answered.
    void answer(qsizetype call, T value) { m_calls[call].setValue(std::move(value)); }
    void fail(qsizetype call, const ApiException &error)
    {
        m_calls[call].setError(std::make_exception_ptr(error));
    }
    // Ends the calls never answered, as a late failure: a coroutine waiting on
    // one holds the fake that holds the call, so neither would be freed.
    void abandonUnanswered() { const auto calls = std::exchange(m_calls, {}); }

private:
    // Answered calls stay in the list, so later indexes don't shift. abandonUnanswered empties the
    // member before the old sources are destroyed, so a call made while they end lands in the
    // fresh list.
    QList<SharedTaskSource<T>> m_calls;
};

inline QString journalled(const std::optional<QString> &text)
{
    // An absent cursor becomes "none" while an empty one stays empty, so the journal tells them
    // apart.
    return text.value_or(QStringLiteral("none"));
}

// A feed client whose post, comment and like calls wait until the test
// answers them, journalled as "call:arguments". The calls these tests never
// make fail at once.
class ScriptedFeedRepository final : public FeedRepository
{
public:
    QStringList journal;
    ScriptedAnswers<FeedPost> posts;
    ScriptedAnswers<FeedPost> likes;
    ScriptedAnswers<CursorPage<CommentItem>> comments;

    void abandonUnanswered()
    {
        posts.abandonUnanswered();
        likes.abandonUnanswered();
        comments.abandonUnanswered();
    }

    QCoro::Task<FeedPost> fetchPost(qint64 postId) override
    {
        journal.append(QStringLiteral("post:%1").arg(postId));
        return posts.next();
    }
    QCoro::Task<CursorPage<CommentItem>> fetchComments(qint64 postId, std::optional<QString> cursor,
                                                       std::optional<qint64> parentId) override
    {
        // The last two values share one arg call, filled in a single pass, so a "%3" inside a
        // cursor stays text.
        journal.append(QStringLiteral("comments:%1 cursor=%2 parent=%3")
                           .arg(postId)
                           .arg(journalled(cursor),
                                parentId ? QString::number(*parentId) : QStringLiteral("none")));
        return comments.next();
    }
    QCoro::Task<FeedPost> setPostLiked(FeedPost post, bool liked) override
    {
        // Liking post 7 gives "like:7 on". The post returned is whatever the test answers; the
        // flag changes nothing in it.
        journal.append(QStringLiteral("like:%1 %2").arg(post.id).arg(liked ? "on" : "off"));
        return likes.next();
    }

    QCoro::Task<CursorPage<FeedPost>> fetchDiscovery(std::optional<QString>, StoredCopies) override
    {
        return unused<CursorPage<FeedPost>>();
    }
    QCoro::Task<CursorPage<FeedPost>> fetchFollowing(std::optional<QString>, StoredCopies) override
    {
        return unused<CursorPage<FeedPost>>();
    }
    QCoro::Task<CursorPage<FeedPost>> fetchMyPosts(std::optional<QString>,
                                                   std::optional<QString>) override
    {
        return unused<CursorPage<FeedPost>>();
    }
    QCoro::Task<CursorPage<FeedPost>> fetchMyBookmarks(std::optional<QString>) override
    {
        return unused<CursorPage<FeedPost>>();
    }
    QCoro::Task<> recordPostView(qint64) override { return unused<void>(); }
    QCoro::Task<CommentContext> fetchCommentContext(qint64, qint64) override
    {
        return unused<CommentContext>();
    }
    QCoro::Task<CommentItem> createComment(qint64, QString, QString, std::optional<qint64>) override
    {
        return unused<CommentItem>();
    }
    QCoro::Task<CommentItem> setCommentLiked(CommentItem, bool) override
    {
        return unused<CommentItem>();
    }
    QCoro::Task<FeedPost> setPostBookmarked(FeedPost, bool) override { return unused<FeedPost>(); }
    QCoro::Task<QList<ContentTopic>> fetchContentTopics() override
    {
        return unused<QList<ContentTopic>>();
    }
    QCoro::Task<FeedPost> createPost(NewPost) override { return unused<FeedPost>(); }

private:
    template <typename T> static QCoro::Task<T> unused()
    {
        // The failure sits in the returned task and comes out where it is awaited. It is a
        // logic_error, so a handler for ApiException alone does not take it for a failed request.
        return SharedTask<T>::failed(
                   std::make_exception_ptr(std::logic_error("not scripted in these tests")))
            .result();
    }
};

} // namespace orvat::test
