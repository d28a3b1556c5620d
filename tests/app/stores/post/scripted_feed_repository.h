#pragma once

#include "app/api/post/feed_repository.h"
#include "app/core/errors/api_exception.h"
#include "framework/async/shared_task.h"

#include <QList>
#include <QStringList>
#include <stdexcept>

namespace orvat::test {

// Answers a test gives by hand, one per call, in call order.
template <typename T> class ScriptedAnswers
{
public:
    QCoro::Task<T> next()
    {
        m_calls.append(SharedTaskSource<T>());
        return m_calls.last().task().result();
    }
    qsizetype calls() const { return m_calls.size(); }
    void answer(qsizetype call, T value) { m_calls.at(call).setValue(std::move(value)); }
    void fail(qsizetype call, const ApiException &error)
    {
        m_calls.at(call).setError(std::make_exception_ptr(error));
    }

private:
    QList<SharedTaskSource<T>> m_calls;
};

// A feed client whose reads and like writes wait until the test answers them;
// every call is journalled as "call:arguments".
class ScriptedFeedRepository final : public FeedRepository
{
public:
    QStringList journal;
    ScriptedAnswers<FeedPost> posts;
    ScriptedAnswers<FeedPost> likes;
    ScriptedAnswers<CursorPage<CommentItem>> comments;

    QCoro::Task<FeedPost> fetchPost(qint64 postId) override
    {
        journal.append(QStringLiteral("post:%1").arg(postId));
        return posts.next();
    }
    QCoro::Task<CursorPage<CommentItem>> fetchComments(qint64 postId, const QString &cursor,
                                                       std::optional<qint64> parentId) override
    {
        journal.append(QStringLiteral("comments:%1 cursor=%2 parent=%3")
                           .arg(postId)
                           .arg(cursor)
                           .arg(parentId ? QString::number(*parentId) : QStringLiteral("none")));
        return comments.next();
    }
    QCoro::Task<FeedPost> setPostLiked(FeedPost post, bool liked) override
    {
        journal.append(QStringLiteral("like:%1 %2").arg(post.id).arg(liked ? "on" : "off"));
        return likes.next();
    }
};

} // namespace orvat::test
