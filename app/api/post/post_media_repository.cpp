/*
 * Reads one post's media through the batch call with a single id, then through the post itself if
 * that endpoint is missing.
 */
#include "post_media_repository.h"

#include "app/api/client/network_client.h"
#include "app/core/errors/format_exception.h"

namespace orvat {

namespace {
bool endpointMissing(const ApiException &e)
{
    return e.statusCode() == 404 || e.statusCode() == 405;
}

// Goes through the client's own decode failure path, so a missing set reaches the caller in the
// same form as a malformed answer.
[[noreturn]] void failMissingResult()
{
    NetworkClient::rethrowDecodeFailure(
        std::make_exception_ptr(FormatException(QStringLiteral("缺少图片结果"))));
}
} // namespace

QCoro::Task<PostMediaSet> readFreshPostMedia(std::shared_ptr<PostMediaRepository> repository,
                                             qint64 postId)
{
    // No co_await inside a handler: the fallback runs after it.
    bool fallBack = false;
    try {
        QList<qint64> ids;
        ids.append(postId);
        const QList<PostMediaSet> sets = co_await repository->fetch(std::move(ids));
        // Matched by id, not by position. If no set fits, the loop ends with fallBack still false
        // and the read fails without a second request.
        for (const PostMediaSet &set : sets) {
            if (set.postId == postId)
                co_return set;
        }
    } catch (const ApiException &e) {
        if (!endpointMissing(e))
            throw;
        fallBack = true;
    }
    if (!fallBack)
        failMissingResult();
    co_return co_await repository->fetchDetail(postId);
}

} // namespace orvat
