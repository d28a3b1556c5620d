/*
 * Rereads a post's media and finds the tapped image in the fresh set. readPostAlbumMedia gives
 * back a complete set with at least one image, or throws. postAlbumIndexOf then walks that set
 * alongside the addresses the grid shows, with postMediaShows deciding whether a media item and an
 * address are the same picture.
 */
#include "post_image_album_media.h"

#include "app/api/post/post_media_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/utils/image_urls.h"

namespace orvat {

namespace {

const char *reasonText(PostImageAlbumException::Reason reason)
{
    switch (reason) {
    case PostImageAlbumException::Reason::NotPermitted:
        return "暂无权限查看图片";
    case PostImageAlbumException::Reason::Incomplete:
        return "图片未能完整加载";
    case PostImageAlbumException::Reason::Changed:
        break;
    }
    return "图片已变化，请重试";
}

} // namespace

PostImageAlbumException::PostImageAlbumException(Reason reason)
    : std::runtime_error(reasonText(reason))
    , m_reason(reason)
{}

QCoro::Task<PostMediaSet> readPostAlbumMedia(std::shared_ptr<PostMediaRepository> repository,
                                             qint64 postId, bool compatibilityMode)
{
    // No co_await inside a conditional expression: GCC 12 miscompiles it.
    PostMediaSet set;
    if (compatibilityMode)
        set = co_await repository->fetchDetail(postId);
    else
        set = co_await readFreshPostMedia(repository, postId);
    if (!set.available)
        throw PostImageAlbumException(PostImageAlbumException::Reason::NotPermitted);
    if (!set.complete) {
        set = co_await repository->fetchDetail(postId);
        if (!set.complete || set.images.isEmpty())
            throw PostImageAlbumException(PostImageAlbumException::Reason::Incomplete);
    }
    // A set can be complete and still empty, which would leave no image to open at.
    if (set.images.isEmpty())
        throw PostImageAlbumException(PostImageAlbumException::Reason::Incomplete);
    co_return set;
}

bool postMediaShows(const PostMedia &media, const QString &url)
{
    const QString wanted = url.trimmed();
    if (wanted.isEmpty())
        return false;
    for (const QString &candidate :
         {media.thumbnailUrl, media.previewUrl, media.downloadUrl, media.displayUrl()}) {
        const QString shown = candidate.trimmed();
        // Comparing the originalOssStyleImageUrl forms as well lets two addresses match that
        // differ as text.
        if (!shown.isEmpty() &&
            (shown == wanted || originalOssStyleImageUrl(shown) == originalOssStyleImageUrl(wanted)))
            return true;
    }
    return false;
}

int postAlbumIndexOf(const PostMediaSet &set, const QStringList &shownUrls, int tapped)
{
    if (tapped < 0 || tapped >= shownUrls.size())
        return -1;
    // next only moves forward, so images the grid does not show are skipped: shown A, C against a
    // set of A, B, C with tapped 1 gives 2.
    int next = 0;
    int found = -1;
    for (int i = 0; i < shownUrls.size(); ++i) {
        while (next < set.images.size() && !postMediaShows(set.images.at(next), shownUrls.at(i)))
            ++next;
        // This also runs for the cells after the tapped one, so one shown image missing anywhere
        // fails the lookup.
        if (next == set.images.size())
            return -1;
        if (i == tapped)
            found = next;
        // A media item answers for one cell; an address shown twice needs two items.
        ++next;
    }
    return found;
}

} // namespace orvat
