#pragma once

#include "app/models/post/feed_post.h"
#include "app/models/post/post_watermark_policy.h"
#include "framework/json/json.h"
#include "framework/state/provider.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// A publication as the service prepared it: the final images of the post in
// source order. Also what the state of a publication reads.
struct PreparedPostImages
{
    QString id;    // the publication id, also its publish idempotency key
    QString state; // the client acts on "ready" and "published" only
    QStringList imageUrls;
    std::optional<qint64> postId; // set once published

    // Throws FormatException when `id`, `state` or `image_urls` is missing or
    // of the wrong shape; `post_id` is lenient (absent unless an integer).
    static PreparedPostImages fromJson(const Json &data);

    friend bool operator==(const PreparedPostImages &, const PreparedPostImages &) = default;
};

// What a preparation is asked for.
struct PostImagePreparation
{
    QString postType; // the scope: "community" with a community, else the post type
    std::optional<qint64> communityId;
    QString policyToken;
    QStringList sourceIds; // the uploaded asset ids in display order
    QString idempotencyKey;

    OrderedJson toJson() const;

    friend bool operator==(const PostImagePreparation &, const PostImagePreparation &) = default;
};

// The text and settings a prepared publication is published with. Kept as it
// was sent, so a confirmation repeats the very same body.
struct PostPublishBody
{
    QString postType;
    QString content; // already trimmed
    QList<qint64> topicIds;
    std::optional<qint64> activityId;
    std::optional<QString> locationText;
    bool showLocation = true;

    OrderedJson toJson() const;

    friend bool operator==(const PostPublishBody &, const PostPublishBody &) = default;
};

// The watermark policy and the two-step publication of posts with images, on
// the second version of the REST interface. Every failure is an ApiException.
class PostPublicationRepository
{
public:
    virtual ~PostPublicationRepository() = default;

    virtual QCoro::Task<PostWatermarkPolicy> readPolicy() = 0;
    // Sends `scopes` as given, with "If-Match" of `current`'s version quoted.
    virtual QCoro::Task<PostWatermarkPolicy> savePolicy(PostWatermarkPolicy current, bool enabled,
                                                        QStringList scopes) = 0;

    virtual QCoro::Task<PreparedPostImages> prepare(PostImagePreparation request) = 0;
    // The publication id is the idempotency key as well.
    virtual QCoro::Task<FeedPost> publish(QString publicationId, PostPublishBody body) = 0;
    virtual QCoro::Task<PreparedPostImages> status(QString publicationId) = 0;
};

std::shared_ptr<PostPublicationRepository> makePostPublicationRepository(Ref &ref);
inline const Provider<std::shared_ptr<PostPublicationRepository>>
    postPublicationRepositoryProvider(makePostPublicationRepository);

// The signed-in account's policy, read again for every account and dropped
// when nobody watches it.
QCoro::Task<PostWatermarkPolicy> loadPostWatermarkPolicy(Ref ref);
inline const FutureProvider<PostWatermarkPolicy>
    postWatermarkPolicyProvider(loadPostWatermarkPolicy, AutoDispose);

} // namespace orvat
