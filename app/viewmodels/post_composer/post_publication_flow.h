#pragma once

#include "app/api/post/feed_repository.h"
#include "app/api/post/post_publication_repository.h"
#include "app/models/post/post_watermark_policy.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class ProviderContainer;

// What the composer is writing, as the publication reads it at each step.
struct PostComposerInput
{
    QString postType = QStringLiteral("personal"); // "personal" or "creator"
    QString content;                               // as typed; trimmed when sent
    QList<qint64> topicIds;
    std::optional<qint64> communityId; // the chosen community
    std::optional<qint64> activityId;  // the activity the composer was opened for
    std::optional<QString> locationText;
    bool showLocation = true;
};

// The composer's images as the publication needs them.
struct ComposerImagesState
{
    QList<qint64> localIds; // display order
    QStringList assetIds;   // one per image, empty until uploaded
    bool picking = false;
    bool uploading = false; // an image is queued or uploading
    bool failed = false;    // an image failed to upload
};

// The page's own locks that gate the publication.
struct ComposerPageGate
{
    bool draftBusy = false; // a draft load or save is under way
    bool draftReadFailed = false;
    bool leaving = false;
    bool sessionChanged = false;
};

// The composer page as the publication sees it. The page owns the flow, so it
// outlives it.
class PostPublicationHost
{
public:
    virtual ~PostPublicationHost() = default;

    virtual PostComposerInput composerInput() const = 0;
    virtual ComposerImagesState composerImages() const = 0;
    virtual ComposerPageGate pageGate() const = 0;
    // Mounted, not leaving, the session unchanged and still the identity the
    // page opened with.
    virtual bool sameSession() const = 0;
    // Retires the composer's draft after publication; nothing without a draft
    // scope. Throws when the draft could not be retired.
    virtual QCoro::Task<> completeDraft(qint64 postId) = 0;
};

// The first matching label of the publish action.
struct PublishActionFacts
{
    bool pending = false; // a publication awaits confirmation
    bool publishing = false;
    bool uploading = false;
    bool preparing = false;
    bool failed = false;
};
QString postPublishActionLabel(const PublishActionFacts &facts);

// The first matching text of the watermark notice under the images.
struct WatermarkNoticeFacts
{
    bool sessionChanged = false;
    bool pending = false;
    std::optional<QString> prepareError;
    bool preparing = false;
    std::optional<PostWatermarkPolicy> policy;
    QString scope; // "community", "personal" or "creator"
};
QString postWatermarkNoticeText(const WatermarkNoticeFacts &facts);

// Prepares the watermarked preview of the composer's images and publishes the
// post exactly once: an answer that did not arrive leaves a pending
// publication that is confirmed, never sent again under a new key. Owned by
// the composer page; runs on the UI thread.
class PostPublicationFlow : public QObject
{
    Q_OBJECT
public:
    PostPublicationFlow(ProviderContainer &container, PostPublicationHost &host,
                        QObject *parent = nullptr);
    ~PostPublicationFlow() override;

    // The image set, order or states changed (any signal of the image queue):
    // a new set or order drops the prepared result; then a preview is asked
    // for when everything is uploaded.
    void imagesChanged();
    // The chosen community changed: the scope, and so the preview, follows.
    void communityChanged();
    // A policy saved in the watermark sheet; a new preview follows.
    void watermarkPolicySaved(const PostWatermarkPolicy &policy);
    // Drops the prepared result (the session changed, the images moved).
    void invalidateImages();

    // Starts a preparation when one may run; while one runs, asks for one
    // rerun after it. Resolves true when a current preparation is available.
    QCoro::Task<bool> prepareImages();
    // The publish action (also the confirmation of a pending publication).
    QCoro::Task<> publish();

    bool hasPendingPublication() const;
    bool publishing() const { return m_publishing; }
    bool preparing() const { return m_preparing; }
    // Editing is locked while publishing or while a publication is pending.
    bool locksEditing() const { return m_publishing || hasPendingPublication(); }

    QString actionLabel() const;
    bool actionEnabled() const;
    // Empty while there are no images.
    QString notice() const;
    bool canRetryPreparation() const;
    // "上方为实际发布图片预览…" is shown while a prepared result exists.
    bool hasPreparedImages() const { return m_prepared.has_value(); }
    QStringList preparedImageUrls() const;
    std::optional<PostWatermarkPolicy> watermarkPolicy() const { return m_policy; }
    // "community" with a community chosen, else the post type.
    QString scope() const;

signals:
    // Anything the label, the notice, the preview or the locks show changed.
    void stateChanged();
    // Published (or found published): the page replaces itself by the post.
    void published(qint64 postId);
    void toast(const QString &text);

private:
    struct Pending;

    static QCoro::Task<bool> runPreparation(QPointer<PostPublicationFlow> self);
    static QCoro::Task<> prepareDetached(QPointer<PostPublicationFlow> self);
    static QCoro::Task<> runPublish(QPointer<PostPublicationFlow> self);
    static QCoro::Task<> openPublishedPost(QPointer<PostPublicationFlow> self, qint64 postId);

    bool mayPrepare() const;
    bool imagesBlock() const;
    bool preparedIsCurrent() const;
    bool stillPreparingFor(qint64 generation) const;
    PostComposerInput sentInput() const;
    void handlePublishFailure(std::exception_ptr failure);
    void invalidatePublishedPostSources(const FeedPost &post);
    void changed();

    ProviderContainer &m_container;
    PostPublicationHost &m_host;
    std::shared_ptr<PostPublicationRepository> m_repository;
    std::shared_ptr<FeedRepository> m_feed;

    std::optional<PostWatermarkPolicy> m_policy;
    std::optional<PreparedPostImages> m_prepared;
    std::optional<QString> m_preparedFingerprint;
    std::optional<QString> m_lastPrepareFingerprint;
    std::optional<QString> m_prepareKey;
    std::optional<QString> m_prepareError;
    bool m_preparing = false;
    bool m_prepareAgain = false;
    bool m_publishing = false;
    qint64 m_imagesGeneration = 0;
    QList<qint64> m_seenImageIds;
    std::unique_ptr<Pending> m_pending;
};

} // namespace orvat
