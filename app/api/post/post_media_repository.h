#pragma once

#include "app/models/post/post_media.h"
#include "framework/state/provider.h"

#include <QList>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The REST client of post media. Holds no state; every call is one request
// and fails with the ApiException it got (a malformed answer as an
// invalidResponse whose cause is the decoder's FormatException).
class PostMediaRepository
{
public:
    virtual ~PostMediaRepository() = default;

    // The sets of up to 20 posts in one request, in the service's order.
    virtual QCoro::Task<QList<PostMediaSet>> fetch(QList<qint64> postIds) = 0;
    // The set read off the post itself, for a service without the media
    // endpoint.
    virtual QCoro::Task<PostMediaSet> fetchDetail(qint64 postId) = 0;
};

std::shared_ptr<PostMediaRepository> makePostMediaRepository(Ref &ref);
// The app-wide media client on the shared NetworkClient.
inline const Provider<std::shared_ptr<PostMediaRepository>>
    postMediaRepositoryProvider(makePostMediaRepository);

// A fresh read of one post's media, as the album wants before it opens: the
// media endpoint, or the post itself when the service answers that endpoint
// with 404 or 405. Other failures reach the caller; so does an answer that
// lacks the post ("缺少图片结果").
QCoro::Task<PostMediaSet> readFreshPostMedia(std::shared_ptr<PostMediaRepository> repository,
                                             qint64 postId);

} // namespace orvat
