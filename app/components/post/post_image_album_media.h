#pragma once

#include "app/models/post/post_media.h"

#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace orvat {

class PostMediaRepository;

// Why the album cannot show a post's images now. The message is for logs
// only: the user sees "图片暂不可用，请重试".
class PostImageAlbumException : public std::runtime_error
{
public:
    enum class Reason {
        NotPermitted, // "暂无权限查看图片": the set is unavailable
        Incomplete,   // "图片未能完整加载"
        Changed,      // "图片已变化，请重试"
    };

    explicit PostImageAlbumException(Reason reason);

    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// The post's media read afresh for the album: the post itself in
// compatibility mode, else a one-post batch (the post itself on 404 or 405).
// An unavailable set fails NotPermitted; an incomplete one is replaced by the
// post's own media, which must be complete and not empty (Incomplete).
QCoro::Task<PostMediaSet> readPostAlbumMedia(std::shared_ptr<PostMediaRepository> repository,
                                             qint64 postId, bool compatibilityMode);

// Where the image of the grid's cell `tapped` is in `set`, given the addresses
// the grid's cells show in order; -1 when the set no longer holds every shown
// image in that order.
int postAlbumIndexOf(const PostMediaSet &set, const QStringList &shownUrls, int tapped);

// Whether `media` is the image shown under `url`.
bool postMediaShows(const PostMedia &media, const QString &url);

} // namespace orvat
