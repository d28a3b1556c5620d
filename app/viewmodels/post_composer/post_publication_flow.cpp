/*
 * Takes a composed post from finished image uploads to a published post. Image posts are first
 * prepared on the service under a fingerprint of their input, and publishing goes ahead only while
 * that fingerprint and the watermark policy still match; text posts are sent directly. Before
 * either request goes out, m_pending records what is sent, so an unclear outcome is confirmed on
 * the next publish() instead of creating a second post. The coroutines hold the flow by QPointer
 * and check it and the host's session after waiting. m_preparing and m_publishing admit one run
 * each, and m_prepareAgain remembers a preparation to run afterwards.
 */
#include "post_publication_flow.h"

#include "app/api/client/request_ids.h"
#include "app/core/errors/api_exception.h"
#include "app/core/errors/format_exception.h"
#include "app/stores/post/community_providers.h"
#include "app/stores/post/post_detail_providers.h"
#include "app/utils/argument_error.h"
#include "app/viewmodels/discover/discover_view_model.h"
#include "framework/async/spawn.h"
#include "framework/state/provider_container.h"

namespace orvat {

namespace {

// Compared with QString::size(), which counts UTF-16 units, so an emoji outside the basic plane
// counts as two.
constexpr qsizetype kMaxContentLength = 5000;

const QString kPublished = QStringLiteral("published");
const QString kReady = QStringLiteral("ready");

// Rethrows the stored exception to sort it by type: service and format errors bring their own
// text, the rest gets a general one.
QString preparationFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.message();
    } catch (const FormatException &e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("图片处理失败，请重试");
    }
}

// Only a refusal the service answered for sure ends a pending publication;
// a lost, timed-out or server-failed answer leaves it to be confirmed.
bool isDefiniteRejection(const ApiException &e)
{
    // Only a 4xx status other than 408 can be definite, and codes 40902 and 40903 are exempt even
    // then. A 422 without a code is definite; a 500, a missing status, or a 409 with code 40902 is
    // not.
    const std::optional<int> status = e.statusCode();
    if (!status || *status < 400 || *status > 499 || *status == 408)
        return false;
    const std::optional<qint64> code = e.code();
    return !code || (*code != 40902 && *code != 40903);
}

std::optional<qint64> currentEntryPostId(const ApiException &e)
{
    // Only code 40905 with an object as data can carry the id; anything else makes the caller show
    // the plain error.
    if (e.code() != 40905 || !e.data() || !e.data()->is_object())
        return std::nullopt;
    const Json &data = *e.data();
    const auto it = data.find("current_entry_post_id");
    if (it == data.end() || it->is_null() || it->is_boolean())
        return std::nullopt;
    bool ok = false;
    // Going through text accepts the id as a number or as a string: both 123 and "123" give 123,
    // while "abc" gives nothing.
    const qint64 id = jsonValueText(*it).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

// Builds one comparable text from everything a preparation depends on. Ids a and b, scope
// personal, no community and token t1 give [["a","b"],"personal",null,"t1"]. The order of the ids
// counts, so sorting the images makes an earlier preparation stale, and JSON quoting keeps
// neighbouring values from running together.
QString fingerprintOf(const QStringList &assetIds, const QString &scope,
                      std::optional<qint64> communityId, const QString &policyToken)
{
    OrderedJson ids = OrderedJson::array();
    for (const QString &id : assetIds)
        ids.push_back(toStdString(id));
    OrderedJson array = OrderedJson::array();
    array.push_back(std::move(ids));
    array.push_back(toStdString(scope));
    if (communityId)
        array.push_back(*communityId);
    else
        array.push_back(nullptr);
    array.push_back(toStdString(policyToken));
    return QString::fromUtf8(toJsonBytes(array));
}

} // namespace

QString postPublishActionLabel(const PublishActionFacts &facts)
{
    // The first match wins. A pending publication shows the confirm label only while idle; during
    // the confirming request itself it reads as publishing.
    if (facts.pending && !facts.publishing)
        return QStringLiteral("确认发布结果");
    if (facts.publishing)
        return QStringLiteral("发布中");
    if (facts.uploading)
        return QStringLiteral("上传中");
    if (facts.preparing)
        return QStringLiteral("处理中");
    if (facts.failed)
        return QStringLiteral("图片失败");
    return QStringLiteral("发布");
}

QString postWatermarkNoticeText(const WatermarkNoticeFacts &facts)
{
    // Ordered by urgency: a changed account or an unconfirmed publication hides preparation
    // errors, and those hide the state of the policy.
    if (facts.sessionChanged)
        return QStringLiteral("账号已切换，请重新进入发布页");
    if (facts.pending)
        return QStringLiteral("上次发布结果待确认，请点击“确认发布结果”，避免重复发布。");
    if (facts.prepareError)
        return *facts.prepareError;
    if (facts.preparing)
        return QStringLiteral("正在生成发布图片预览…");
    if (!facts.policy)
        return QStringLiteral("正在读取图片水印设置…");
    const PostWatermarkPolicy &policy = *facts.policy;
    if (policy.applies(facts.scope))
        return QStringLiteral("图片水印：已开启 · 右下角昵称");
    const bool included = policy.scopes.contains(facts.scope);
    // Reached only when the policy does not apply to this scope; switched on, scope included but
    // not eligible is told apart from a scope that was left out.
    if (policy.enabled && included && !policy.eligible)
        return QStringLiteral("创作者身份已失效，请关闭水印后重试");
    if (policy.enabled && !included)
        return QStringLiteral("本次不添加水印 · 未包含") +
               PostWatermarkPolicy::scopeLabel(facts.scope);
    return QStringLiteral("图片水印：未开启");
}

// A publish whose outcome is not known yet: an image post's publication with
// the body it was sent with, or a text post with its key and arguments. Either
// is only ever sent again as it was.
struct PostPublicationFlow::Pending
{
    enum class Kind { Images, Text };
    Kind kind = Kind::Images;
    QString publicationId;
    PostPublishBody body;
    NewPost textPost;
};

// The host is kept as a reference and must outlive the flow; the QPointer checks in the coroutines
// guard only the flow itself.
PostPublicationFlow::PostPublicationFlow(ProviderContainer &container, PostPublicationHost &host,
                                         QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_host(host)
    , m_repository(container.read(postPublicationRepositoryProvider))
    , m_feed(container.read(feedRepositoryProvider))
{}

// Defined here, where Pending is a complete type, because the owning pointer needs that to delete
// it.
PostPublicationFlow::~PostPublicationFlow() = default;

// The input as it is really sent. Checks, fingerprints and requests go through this one, so that
// they agree on type and community.
PostComposerInput PostPublicationFlow::sentInput() const
{
    PostComposerInput input = m_host.composerInput();
    // Any type but creator is sent as personal, an empty or unknown one included.
    if (input.postType != QLatin1String("creator"))
        input.postType = QStringLiteral("personal");
    // A creator's work belongs to no community and no activity, whatever the
    // route it was opened from carried.
    if (input.postType == QLatin1String("creator")) {
        input.communityId.reset();
        input.activityId.reset();
    }
    return input;
}

QString PostPublicationFlow::scope() const
{
    const PostComposerInput input = sentInput();
    // A community id outranks the post type. Creator posts never get here with one, since
    // sentInput() has removed it.
    return input.communityId ? QStringLiteral("community") : input.postType;
}

bool PostPublicationFlow::hasPendingPublication() const
{
    return m_pending != nullptr;
}

void PostPublicationFlow::changed()
{
    emit stateChanged();
}

bool PostPublicationFlow::mayPrepare() const
{
    // A pending publication also locks preparation: its images are fixed on the service, and a new
    // preparation would not belong to it.
    const ComposerPageGate gate = m_host.pageGate();
    const bool locked = m_publishing || gate.draftBusy || gate.leaving || gate.sessionChanged ||
                        hasPendingPublication();
    if (!m_host.sameSession() || locked)
        return false;
    const ComposerImagesState images = m_host.composerImages();
    // Preparation needs a complete set of uploaded images, so it waits for the picker and the
    // running uploads and refuses while one has failed.
    return !images.localIds.isEmpty() && !images.picking && !images.uploading && !images.failed;
}

bool PostPublicationFlow::preparedIsCurrent() const
{
    if (!m_prepared || !m_preparedFingerprint || !m_policy)
        return false;
    // Computed afresh from the present input on each call, so a changed image order, community or
    // policy token shows up even if nobody called invalidateImages().
    const PostComposerInput input = sentInput();
    return *m_preparedFingerprint == fingerprintOf(m_host.composerImages().assetIds, scope(),
                                                   input.communityId, m_policy->token);
}

bool PostPublicationFlow::imagesBlock() const
{
    if (m_host.pageGate().sessionChanged)
        return true;
    // Confirming sends the stored publication again, so the images now in the composer do not
    // matter.
    if (hasPendingPublication())
        return false;
    const ComposerImagesState images = m_host.composerImages();
    if (images.uploading || images.failed)
        return true;
    // A post without images needs no preparation; with images, the preview must be finished and
    // match the present input.
    return !images.localIds.isEmpty() && (m_preparing || !preparedIsCurrent());
}

QString PostPublicationFlow::actionLabel() const
{
    const ComposerImagesState images = m_host.composerImages();
    return postPublishActionLabel({.pending = hasPendingPublication(),
                                   .publishing = m_publishing,
                                   .uploading = images.uploading,
                                   .preparing = m_preparing,
                                   .failed = images.failed});
}

bool PostPublicationFlow::actionEnabled() const
{
    const ComposerPageGate gate = m_host.pageGate();
    const bool pending = hasPendingPublication();
    if (m_publishing || !m_host.sameSession() || gate.draftReadFailed)
        return false;
    if ((gate.draftBusy || gate.leaving) && !pending)
        return false;
    // The text is required for a confirmation too, as runPublish() checks it before looking at
    // what is pending.
    if (m_host.composerInput().content.trimmed().isEmpty())
        return false;
    return !imagesBlock();
}

QString PostPublicationFlow::notice() const
{
    if (m_host.composerImages().localIds.isEmpty())
        return QString();
    return postWatermarkNoticeText({.sessionChanged = m_host.pageGate().sessionChanged,
                                    .pending = hasPendingPublication(),
                                    .prepareError = m_prepareError,
                                    .preparing = m_preparing,
                                    .policy = m_policy,
                                    .scope = scope()});
}

bool PostPublicationFlow::canRetryPreparation() const
{
    const ComposerPageGate gate = m_host.pageGate();
    const bool locked = m_publishing || gate.draftBusy || gate.leaving || gate.sessionChanged ||
                        hasPendingPublication();
    return m_prepareError.has_value() && !m_preparing && !locked;
}

QStringList PostPublicationFlow::preparedImageUrls() const
{
    return m_prepared ? m_prepared->imageUrls : QStringList();
}

void PostPublicationFlow::invalidateImages()
{
    // Returns without a signal when there is nothing to drop. The idempotency key is left alone,
    // so preparing the same input again still reuses it.
    if (!m_prepared && !m_preparedFingerprint)
        return;
    m_prepared.reset();
    m_preparedFingerprint.reset();
    changed();
}

void PostPublicationFlow::imagesChanged()
{
    const QList<qint64> ids = m_host.composerImages().localIds;
    // The list is compared with its order. A mere change of upload state keeps the generation and
    // the preview, while a new set or order makes a running preparation stale.
    if (ids != m_seenImageIds) {
        m_seenImageIds = ids;
        ++m_imagesGeneration;
        invalidateImages();
    }
    changed();
    // Tried on every change, because the last upload to finish is what makes mayPrepare() pass;
    // earlier attempts simply return.
    spawn(prepareDetached(QPointer<PostPublicationFlow>(this)),
          QStringLiteral("post.publication.prepare"));
}

void PostPublicationFlow::communityChanged()
{
    // The image generation stays as it is, so a running preparation may still store its result.
    // preparedIsCurrent() then refuses it by fingerprint, and the request below asks for another
    // run.
    invalidateImages();
    changed();
    spawn(prepareDetached(QPointer<PostPublicationFlow>(this)),
          QStringLiteral("post.publication.prepare"));
}

void PostPublicationFlow::watermarkPolicySaved(const PostWatermarkPolicy &policy)
{
    if (!m_host.sameSession())
        return;
    // The new token alone outdates the old preview, as it is part of the fingerprint.
    m_policy = policy;
    invalidateImages();
    changed();
    spawn(prepareDetached(QPointer<PostPublicationFlow>(this)),
          QStringLiteral("post.publication.prepare"));
}

QCoro::Task<bool> PostPublicationFlow::prepareImages()
{
    return runPreparation(QPointer<PostPublicationFlow>(this));
}

QCoro::Task<> PostPublicationFlow::prepareDetached(QPointer<PostPublicationFlow> self)
{
    co_await runPreparation(self);
}

// Says whether an answer still concerns the images it was asked for, within the same session.
bool PostPublicationFlow::stillPreparingFor(qint64 generation) const
{
    return m_host.sameSession() && m_imagesGeneration == generation;
}

QCoro::Task<bool> PostPublicationFlow::runPreparation(QPointer<PostPublicationFlow> self)
{
    if (!self || !self->mayPrepare())
        co_return false;
    // One run at a time. A call during a run is only noted, and the running one starts a new
    // preparation when it ends.
    if (self->m_preparing) {
        self->m_prepareAgain = true;
        co_return false;
    }
    // All inputs are captured before the first wait, so the request and its fingerprint describe
    // the same moment even if the page changes meanwhile.
    const qint64 generation = self->m_imagesGeneration;
    const QStringList assetIds = self->m_host.composerImages().assetIds;
    const QString scope = self->scope();
    const std::optional<qint64> communityId = self->sentInput().communityId;
    const std::shared_ptr<PostPublicationRepository> repository = self->m_repository;
    self->m_preparing = true;
    self->m_prepareError.reset();
    self->changed();

    bool ready = false;
    bool current = true;
    std::exception_ptr failure;
    try {
        const PostWatermarkPolicy policy = co_await repository->readPolicy();
        current = self && self->stillPreparingFor(generation);
        if (current) {
            self->m_policy = policy;
            // The policy is stored before this throw. The exception takes the same path as a
            // failed request and ends as m_prepareError.
            if (!policy.available)
                throw ApiException(ApiExceptionType::business,
                                   QStringLiteral("图片水印服务暂不可用，请稍后重试"));
            const QString fingerprint = fingerprintOf(assetIds, scope, communityId, policy.token);
            // The policy had to be read to learn its token; with an unchanged fingerprint the
            // existing preview is good and no second request goes out.
            if (self->m_prepared && self->m_preparedFingerprint == fingerprint) {
                ready = true;
            } else {
                // The same input keeps its key, so a retried preparation is
                // answered by the first one.
                if (self->m_lastPrepareFingerprint != fingerprint || !self->m_prepareKey) {
                    self->m_lastPrepareFingerprint = fingerprint;
                    // A new key for a new input. It is stored before the request, so a repeat
                    // after a lost answer carries the same one.
                    self->m_prepareKey = RequestIds::next();
                }
                PostImagePreparation request{.postType = scope,
                                             .communityId = communityId,
                                             .policyToken = policy.token,
                                             .sourceIds = assetIds,
                                             .idempotencyKey = *self->m_prepareKey};
                const PreparedPostImages prepared =
                    co_await repository->prepare(std::move(request));
                current = self && self->stillPreparingFor(generation);
                if (current) {
                    // Each source image must have come back with its own preview URL: three
                    // sources with two URLs count as not ready.
                    if (prepared.state != kReady || prepared.imageUrls.size() != assetIds.size())
                        throw FormatException(QStringLiteral("图片处理结果尚未就绪"));
                    self->m_prepared = prepared;
                    self->m_preparedFingerprint = fingerprint;
                    ready = true;
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    // A failure that concerns an older image set or session is dropped, since its text would
    // mislead about the present images.
    if (failure && self->stillPreparingFor(generation))
        self->m_prepareError = preparationFailureText(failure);
    self->m_preparing = false;
    // Handled after m_preparing is cleared: the spawned task runs at once and would otherwise only
    // set the flag again, with no run left to act on it.
    if (self->m_prepareAgain) {
        self->m_prepareAgain = false;
        spawn(prepareDetached(self), QStringLiteral("post.publication.prepare"));
    }
    self->changed();
    co_return ready &&current;
}

QCoro::Task<> PostPublicationFlow::publish()
{
    return runPublish(QPointer<PostPublicationFlow>(this));
}

QCoro::Task<> PostPublicationFlow::runPublish(QPointer<PostPublicationFlow> self)
{
    if (!self)
        co_return;
    // The reference is used after a wait only behind a check of self, so the order in conditions
    // such as self && host.sameSession() matters.
    PostPublicationHost &host = self->m_host;
    const ComposerPageGate gate = host.pageGate();
    // Fixed at the start, because m_pending changes during the run; it decides between asking
    // about an old publication and sending a new one.
    const bool confirming = self->hasPendingPublication();
    if (self->m_publishing || !host.sameSession() || gate.leaving || gate.draftReadFailed ||
        gate.sessionChanged || (gate.draftBusy && !confirming))
        co_return;

    const PostComposerInput input = self->sentInput();
    const QString content = input.content.trimmed();
    if (content.isEmpty()) {
        emit self->toast(QStringLiteral("写点内容再发布吧"));
        co_return;
    }
    if (content.size() > kMaxContentLength) {
        emit self->toast(QStringLiteral("动态不能超过 5000 字"));
        co_return;
    }
    const ComposerImagesState images = host.composerImages();
    // A confirmation skips the image checks, since it does not send the composer's present images.
    if (!confirming) {
        if (images.uploading) {
            emit self->toast(QStringLiteral("图片正在上传，请稍候"));
            co_return;
        }
        if (images.failed) {
            emit self->toast(QStringLiteral("有图片上传失败，请重试或删除"));
            co_return;
        }
    }

    // Set before the first wait, so a second tap returns at the check above.
    self->m_publishing = true;
    self->changed();
    const std::shared_ptr<PostPublicationRepository> repository = self->m_repository;
    const std::shared_ptr<FeedRepository> feed = self->m_feed;
    std::optional<FeedPost> post;
    std::exception_ptr failure;
    try {
        if (confirming) {
            // A copy, because the flow and its m_pending may be gone by the time an answer
            // arrives.
            const Pending pending = *self->m_pending;
            if (pending.kind == Pending::Kind::Text) {
                // The service answers a repeated key with the first post.
                post = co_await feed->createPost(pending.textPost);
            } else {
                // The service is asked first. Published with a post id means the earlier request
                // got through and the post is only fetched; ready means it did not, so the stored
                // body is sent again; any other state stays pending.
                const PreparedPostImages state = co_await repository->status(pending.publicationId);
                if (self && state.state == kPublished && state.postId) {
                    post = co_await feed->fetchPost(*state.postId);
                } else if (self && state.state == kReady) {
                    post = co_await repository->publish(pending.publicationId, pending.body);
                } else if (self && host.sameSession()) {
                    emit self->toast(QStringLiteral("发布结果仍待确认，请稍后重试"));
                }
            }
        } else if (images.localIds.isEmpty()) {
            NewPost newPost{.postType = input.postType,
                            .content = content,
                            .assetIds = {},
                            .topicIds = input.topicIds,
                            .communityId = input.communityId,
                            .activityId = input.activityId,
                            .locationText = input.locationText,
                            .showLocation = input.showLocation,
                            .idempotencyKey = RequestIds::next()};
            // Recorded before the request goes out. If the answer is lost, the next publish()
            // finds the same post with the same key and repeats it instead of creating another.
            auto pending = std::make_unique<Pending>();
            pending->kind = Pending::Kind::Text;
            pending->textPost = newPost;
            self->m_pending = std::move(pending);
            post = co_await feed->createPost(std::move(newPost));
        } else {
            // Stops here before anything is pending, so the failure shows the general text and
            // leaves nothing to confirm.
            if (images.assetIds.contains(QString()))
                throw std::runtime_error("an image has no asset id");
            // Read again right before publishing, as the policy may have changed since the preview
            // was made.
            const PostWatermarkPolicy policy = co_await repository->readPolicy();
            if (self && host.sameSession()) {
                // The user must see what will be published: another token, a service no longer
                // available or an outdated preview sends them back to the preview instead of
                // publishing.
                const bool stale = !self->m_policy || policy.token != self->m_policy->token ||
                                   !policy.available || !self->preparedIsCurrent();
                if (stale) {
                    self->m_policy = policy;
                    self->invalidateImages();
                    // Only noted here, because mayPrepare() refuses while m_publishing is set; the
                    // end of this function starts the run.
                    self->m_prepareAgain = true;
                    emit self->toast(
                        QStringLiteral("水印设置或可用状态已更新，请确认图片预览后发布"));
                } else {
                    PostPublishBody body{.postType = self->scope(),
                                         .content = content,
                                         .topicIds = input.topicIds,
                                         .activityId = input.activityId,
                                         .locationText = input.locationText,
                                         .showLocation = input.showLocation};
                    auto pending = std::make_unique<Pending>();
                    pending->kind = Pending::Kind::Images;
                    // m_prepared is known to be set here, since preparedIsCurrent() was part of
                    // the check above.
                    pending->publicationId = self->m_prepared->id;
                    pending->body = body;
                    // Kept separately, because pending is moved away before the request needs the
                    // id.
                    const QString id = pending->publicationId;
                    self->m_pending = std::move(pending);
                    self->changed();
                    post = co_await repository->publish(id, std::move(body));
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    // With neither a post nor a failure, as after a stale policy or an unclear status, only the
    // cleanup below runs and a pending publication stays for the next attempt.
    if (post && host.sameSession()) {
        self->m_pending.reset();
        self->invalidatePublishedPostSources(*post);
        spawn(openPublishedPost(self, post->id), QStringLiteral("post.publication.open"));
    } else if (failure && host.sameSession()) {
        self->handlePublishFailure(failure);
    }

    self->m_publishing = false;
    // Follows the reset of m_publishing, which would make the new preparation return at once.
    if (self->m_prepareAgain) {
        self->m_prepareAgain = false;
        spawn(prepareDetached(self), QStringLiteral("post.publication.prepare"));
    }
    self->changed();
}

// Decides whether the publication is over or stays pending. As long as m_pending is kept, the
// button offers to confirm the result.
void PostPublicationFlow::handlePublishFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        if (isDefiniteRejection(e))
            m_pending.reset();
        // For example a 409 with code 40905 and entry id 77: the refusal is definite, so the
        // pending publication ends, and post 77 is opened instead of an error being shown.
        if (const std::optional<qint64> entry = currentEntryPostId(e)) {
            emit toast(QStringLiteral("你已参与该活动，正在打开已有动态"));
            spawn(openPublishedPost(QPointer<PostPublicationFlow>(this), *entry),
                  QStringLiteral("post.publication.open"));
            return;
        }
        emit toast(e.message());
    } catch (const ArgumentError &) {
        // Refused before any request went out: nothing to confirm.
        m_pending.reset();
        emit toast(QStringLiteral("发布失败，请稍后重试"));
    } catch (...) {
        // An unknown error proves nothing about the outcome, so a pending publication is kept.
        emit toast(QStringLiteral("发布失败，请稍后重试"));
    }
}

void PostPublicationFlow::invalidatePublishedPostSources(const FeedPost &post)
{
    // Drops the cached lists and details that would still show the state before this post.
    m_container.invalidate(discoverViewModelProvider);
    m_container.invalidate(postDetailProvider(post.id));
    m_container.invalidate(postCommentsProvider(post.id));
    std::optional<qint64> community = sentInput().communityId;
    // When the input names no community, the one the service reports on the post is used, so its
    // pages are refreshed as well.
    if (!community && post.community)
        community = post.community->id;
    if (community) {
        m_container.invalidate(communityDetailProvider(*community));
        m_container.invalidate(communityPostsProvider(*community));
    }
}

QCoro::Task<> PostPublicationFlow::openPublishedPost(QPointer<PostPublicationFlow> self,
                                                     qint64 postId)
{
    if (!self || !self->m_host.sameSession())
        co_return;
    bool retired = true;
    try {
        // The post exists by now, so a draft that cannot be cleared must not look like a failed
        // publish: it costs a warning, and published() is still emitted.
        co_await self->m_host.completeDraft(postId);
    } catch (...) {
        retired = false;
    }
    if (!self)
        co_return;
    if (!retired)
        emit self->toast(QStringLiteral("发布成功，但本机旧草稿未能清除，请勿重复发布"));
    // Checked again, since the account may have changed while the draft was being cleared, and the
    // page must not open the post for another one.
    if (self->m_host.sameSession())
        emit self->published(postId);
}

} // namespace orvat
