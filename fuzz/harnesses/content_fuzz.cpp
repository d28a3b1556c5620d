// The decoders of the content the service sends: posts, their authors,
// communities, topics and media, comments and a comment's context, feed and
// comment pages, notifications with their pages, read states, the message
// centre, announcements and the notification and push preferences.
//
// Input: any bytes, read as the `data` of a reply; every decoder reads it.
// Invariants:
// - no decoder crashes or trips a sanitizer;
// - each gives its record or fails with an error the REST client reports
//   (its texts for a malformed or wrongly typed reply), never another error.

#include "app/api/notification/notification_preference_repository.h"
#include "app/api/notification/notification_preferences_repository.h"
#include "app/models/feed/cursor_page.h"
#include "app/models/notification/announcement.h"
#include "app/models/notification/message_center_summary.h"
#include "app/models/notification/notification_item.h"
#include "app/models/notification/notification_page.h"
#include "app/models/notification/push_preference.h"
#include "app/models/post/comment_context.h"
#include "app/models/post/comment_item.h"
#include "app/models/post/content_topic.h"
#include "app/models/post/feed_author.h"
#include "app/models/post/feed_community.h"
#include "app/models/post/feed_post.h"
#include "app/models/post/post_media.h"
#include "app/models/post/post_watermark_policy.h"
#include "fuzz/support/rest_decoding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace orvat;
using fuzz::restDecoder;

namespace {

const std::vector<fuzz::NamedDecoder> &decoders()
{
    static const std::vector<fuzz::NamedDecoder> table{
        restDecoder("FeedPost", &FeedPost::fromJson),
        restDecoder("FeedAuthor", &FeedAuthor::fromJson),
        restDecoder("FeedCommunity", &FeedCommunity::fromJson),
        restDecoder("ContentTopic", &ContentTopic::fromJson),
        restDecoder("ContentTopic list", &ContentTopic::listFromJson),
        restDecoder("PostMedia", &PostMedia::fromJson),
        restDecoder("PostMediaSet", &PostMediaSet::fromJson),
        restDecoder("PostWatermarkPolicy", &PostWatermarkPolicy::fromJson),
        restDecoder("CommentItem", &CommentItem::fromJson),
        restDecoder("CommentContext", &CommentContext::fromJson),
        restDecoder("feed page",
                    [](const Json &data) {
                        return CursorPage<FeedPost>::fromJson(data, &FeedPost::fromJson);
                    }),
        restDecoder("comment page",
                    [](const Json &data) {
                        return CursorPage<CommentItem>::fromJson(data, &CommentItem::fromJson);
                    }),
        restDecoder("announcement page",
                    [](const Json &data) {
                        return CursorPage<AnnouncementSummary>::fromJson(
                            data, &AnnouncementSummary::fromJson);
                    }),
        restDecoder("NotificationItem", &NotificationItem::fromJson),
        restDecoder("NotificationPage", &NotificationPage::fromJson),
        restDecoder("ReadStateResult", &ReadStateResult::fromJson),
        restDecoder("MessageCenterSummary", &MessageCenterSummary::fromJson),
        restDecoder("AnnouncementSummary", &AnnouncementSummary::fromJson),
        restDecoder("AnnouncementDetail", &AnnouncementDetail::fromJson),
        restDecoder("PushPreference", &PushPreference::fromJson),
        restDecoder("notification preference",
                    &NotificationPreferenceRepository::NotificationPreference::fromJson),
        restDecoder("interaction like preference",
                    &NotificationPreferencesRepository::NotificationPreference::fromJson),
    };
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::runDecoders(decoders(), data, size);
    return 0;
}
