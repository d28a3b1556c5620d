/*
 * Fills, uploads and submits the onboarding draft of nickname, interests and avatar. The draft
 * starts from the device store, the user's present avatar or a random built-in one; a chosen
 * picture replaces it, is uploaded, and goes out with the completion, after which the user and
 * session are updated. Build and disposal raise a generation number that running coroutines carry,
 * and the owner check throws after a wait if that number or the signed-in account has changed.
 * Initialisation and upload are held as shared tasks, so overlapping callers wait for the same
 * run.
 */
#include "onboarding_view_model.h"

#include "app/api/media/image_upload_repository.h"
#include "app/api/onboarding/onboarding_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/managers/ov_user_manager_provider.h"
#include "app/models/onboarding/builtin_avatars.h"
#include "app/models/onboarding/onboarding_state_error.h"
#include "app/session/session_store.h"
#include "app/stores/onboarding/onboarding_avatar_store.h"
#include "framework/logging/exception_log_text.h"

#include <QFile>
#include <QRandomGenerator>

// Outside any namespace, as the resource initialiser requires.
static void initAvatarResources()
{
    Q_INIT_RESOURCE(orvat_images);
}

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.onboarding");

QString signInFirstText()
{
    return QStringLiteral("请先登录");
}

// The avatar the service no longer accepts: gone or never confirmed.
bool isUnusableAvatar(const ApiException &error)
{
    // Code and text must both match. The same code with another message is treated as an ordinary
    // failure, which leaves the uploaded avatar in the draft.
    return (error.code() == 40401 &&
            error.message() == QStringLiteral("头像资产不存在或不属于当前用户")) ||
           (error.code() == 40901 && error.message() == QStringLiteral("媒体资产尚未完成上传确认"));
}

// A missing key, a null or a number gives no value, while an empty string comes back as an empty
// string.
std::optional<QString> storedText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return toQString(it->get_ref<const std::string &>());
}

bool nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

std::optional<QByteArray> readBuiltinAvatarAsset(const QString &assetPath)
{
    // The function-local static registers the resources once, on the first call and before the
    // file is opened. Resources linked in from a static library may not be found without this.
    static const bool initialised = (initAvatarResources(), true);
    Q_UNUSED(initialised);
    QFile file(QStringLiteral(":/") + assetPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QString OnboardingViewModel::accountChangedText()
{
    return QStringLiteral("登录账号已变化，请重新进入完善资料页");
}

OnboardingDraft OnboardingViewModel::build()
{
    // Coroutines started under the earlier build carry the old number and fail their next owner
    // check.
    ++m_generation;
    m_disposed = false;
    m_owner.reset();
    // Letting go of the task handles means the next call starts its own run and does not join one
    // from the earlier build.
    m_initialization = {};
    m_upload = {};
    m_completing = false;
    m_accepted.reset();
    ref().onDispose([this] {
        m_disposed = true;
        ++m_generation;
    });
    return {};
}

std::shared_ptr<OVUserManager> OnboardingViewModel::users() const
{
    return ref().read(ovUserManagerProvider);
}

std::optional<QString> OnboardingViewModel::currentUserId() const
{
    const auto user = users()->currentUser();
    return user ? std::optional<QString>(user->id()) : std::nullopt;
}

Logger OnboardingViewModel::logger() const
{
    return ref().read(loggerProvider);
}

// Without a generation, only disposal and the account are tested. Disposal comes first, so the
// user manager is not read through a disposed view model.
void OnboardingViewModel::checkOwner(std::optional<quint64> generation) const
{
    if (m_disposed || isDisposed() || (generation && *generation != m_generation) ||
        m_owner != currentUserId())
        throw OnboardingStateError(accountChangedText());
}

void OnboardingViewModel::takeOwnership(const QString &userId)
{
    // Another account's draft never carries over.
    if (m_owner && *m_owner != userId)
        setState({});
    m_owner = userId;
}

QCoro::Task<> OnboardingViewModel::initialize()
{
    const auto alive = lifetime();
    // A run in progress is joined. A finished one is replaced, so a later call looks at the draft
    // again.
    if (!m_initialization.isValid() || m_initialization.isDone())
        m_initialization = SharedTask<>(runInitialize(m_generation));
    // A local copy of the handle, since a rebuild during the wait resets the member.
    const SharedTask<> running = m_initialization;
    co_await running;
}

QCoro::Task<> OnboardingViewModel::runInitialize(quint64 generation)
{
    const auto alive = lifetime();
    // A disposed view model is treated like a missing user, which avoids reading the manager.
    const auto user = isDisposed() ? std::nullopt : users()->currentUser();
    if (!user)
        throw OnboardingStateError(signInFirstText());
    const QString userId = user->id();
    // The draft already has a picture for this account, so loading again would overwrite newer
    // edits with the stored copy.
    if (m_owner == userId && (state().avatarBytes || state().avatarAssetId))
        co_return;
    takeOwnership(userId);

    const auto store = ref().read(onboardingAvatarStoreProvider);
    const BuiltinAvatarReader readAsset = ref().read(builtinAvatarReaderProvider);
    const std::optional<Json> stored = co_await store->load(userId);
    checkOwner(generation);

    if (stored) {
        const auto defaultId = storedText(*stored, "default_avatar_id");
        // An unknown built-in id is reported and not replaced by a random picture, so the user
        // chooses again.
        if (defaultId && !BuiltinAvatars::contains(*defaultId))
            throw OnboardingStateError(QStringLiteral("默认头像资源不存在，请重新选择头像"));
        std::optional<QByteArray> bytes;
        if (defaultId) {
            // For a built-in avatar the image comes from the bundled resources, and a stored
            // "bytes" entry is not looked at.
            bytes = readAsset(BuiltinAvatars::assetPath(*defaultId));
            if (!bytes)
                throw OnboardingStateError(QStringLiteral("默认头像资源不存在，请重新选择头像"));
        } else if (const auto encoded = storedText(*stored, "bytes")) {
            bytes = QByteArray::fromBase64(encoded->toLatin1());
        }
        checkOwner(generation);
        OnboardingDraft draft;
        draft.nickname = storedText(*stored, "nickname");
        draft.avatarAssetId = storedText(*stored, "asset_id");
        draft.avatarUrl = storedText(*stored, "url");
        draft.avatarBytes = std::move(bytes);
        draft.defaultAvatarId = defaultId;
        draft.fileName = storedText(*stored, "file_name");
        draft.mimeType = storedText(*stored, "mime_type");
        setState(std::move(draft));
    } else if (nonEmpty(user->avatarAssetId()) && nonEmpty(user->avatarUrl())) {
        // Needs both the id and the URL; a user with just one of them gets a built-in avatar
        // below.
        OnboardingDraft draft;
        draft.avatarAssetId = user->avatarAssetId();
        draft.avatarUrl = user->avatarUrl();
        setState(std::move(draft));
    } else {
        const QStringList &ids = BuiltinAvatars::ids();
        // `bounded` gives an index from 0 up to one less than the size, so 6 ids give 0 to 5. The
        // id list must not be empty.
        const QString id = ids.at(int(QRandomGenerator::global()->bounded(ids.size())));
        const auto bytes = readAsset(BuiltinAvatars::assetPath(id));
        if (!bytes)
            throw OnboardingStateError(QStringLiteral("默认头像资源不存在，请重新选择头像"));
        checkOwner(generation);
        OnboardingDraft draft;
        // Read after the store load, so a nickname typed in the meantime is kept.
        draft.nickname = state().nickname;
        draft.avatarBytes = bytes;
        draft.defaultAvatarId = id;
        draft.fileName = BuiltinAvatars::fileName(id);
        draft.mimeType = BuiltinAvatars::mimeType();
        setState(std::move(draft));
    }
    // Saves the random pick as well, so the choice does not live in memory alone.
    co_await saveDraft();
}

void OnboardingViewModel::updateProfile(const QString &nickname)
{
    OnboardingDraft draft = state();
    draft.nickname = nickname;
    setState(std::move(draft));
}

void OnboardingViewModel::toggleInterest(const QString &id)
{
    OnboardingDraft draft = state();
    // `removeOne` returns false when the id was absent, and only then is it appended. Toggling "a"
    // in ["a", "b"] gives ["b"], and toggling it again gives ["b", "a"].
    if (!draft.interestIds.removeOne(id))
        draft.interestIds.append(id);
    setState(std::move(draft));
}

QCoro::Task<> OnboardingViewModel::saveDraft()
{
    const auto alive = lifetime();
    const quint64 generation = m_generation;
    checkOwner();
    const QString owner = *m_owner;
    // The owner and the content are fixed before the wait, so an edit made while the store is
    // writing does not mix into this save.
    const OrderedJson stored = state().toStoredJson();
    const auto store = ref().read(onboardingAvatarStoreProvider);
    co_await store->save(owner, stored);
    // Can throw although the store has already written, because the caller must not go on for
    // another account.
    checkOwner(generation);
}

QCoro::Task<> OnboardingViewModel::uploadAvatar(QByteArray bytes, QString fileName,
                                                QString mimeType)
{
    const auto alive = lifetime();
    const quint64 generation = m_generation;
    const auto user = isDisposed() ? std::nullopt : users()->currentUser();
    if (!user)
        throw OnboardingStateError(signInFirstText());
    // Must come before the owner check, which compares `m_owner` with the signed-in user and would
    // throw on first use, when no owner is set yet.
    takeOwnership(user->id());
    checkOwner(generation);
    // Refused because a running upload writes its asset id into whatever draft is current, which
    // would tie the old picture's id to the new image.
    if (isUploading())
        throw OnboardingStateError(QStringLiteral("头像上传中，请稍后"));

    // Built afresh so that the previous asset id, URL and built-in avatar id are dropped; the
    // nickname and interests are carried over by hand.
    OnboardingDraft draft;
    draft.nickname = state().nickname;
    draft.interestIds = state().interestIds;
    draft.avatarBytes = std::move(bytes);
    draft.fileName = std::move(fileName);
    draft.mimeType = std::move(mimeType);
    setState(std::move(draft));

    co_await saveDraft();
    checkOwner(generation);
    co_await ensureAvatarUploaded();
}

QCoro::Task<> OnboardingViewModel::ensureAvatarUploaded()
{
    const auto alive = lifetime();
    const quint64 generation = m_generation;
    // Makes sure there is an owner and a draft first; it returns early when this account already
    // has a picture.
    co_await initialize();
    checkOwner(generation);
    if (!isUploading())
        m_upload = SharedTask<>(uploadSelected(generation));
    const SharedTask<> running = m_upload;
    co_await running;
}

QCoro::Task<> OnboardingViewModel::uploadSelected(quint64 generation)
{
    const auto alive = lifetime();
    // Saved before the upload, so the draft is on the device if the upload fails.
    co_await saveDraft();
    checkOwner(generation);
    // Makes repeated calls cheap: completing after a successful upload sends no image again.
    if (state().hasUploadedAvatar())
        co_return;
    const OnboardingDraft draft = state();
    // Neither an uploaded avatar nor its image is left here, so there is nothing to send.
    if (!draft.avatarBytes)
        throw OnboardingStateError(
            QStringLiteral("原头像文件不在本机，请返回完善资料页重新选择头像"));

    const auto uploads = ref().read(imageUploadRepositoryProvider);
    const QByteArray bytes = *draft.avatarBytes;
    const QString fileName = draft.fileName.value_or(QStringLiteral("avatar.jpg"));
    const QString mimeType = draft.mimeType.value_or(QStringLiteral("image/jpeg"));
    const QString purpose = QStringLiteral("avatar");
    const UploadedImage uploaded =
        co_await uploads->uploadImage(bytes, fileName, mimeType, purpose);
    // Both values are taken before the draft is touched, so if either call throws, the draft stays
    // as it was.
    const QString url = uploaded.requireUrl();
    const QString assetId = uploaded.requireAssetId();
    checkOwner(generation);

    // The state is read again because `draft` is from before the upload; using that copy would
    // undo a nickname edited meanwhile.
    OnboardingDraft next = state();
    next.avatarUrl = url;
    next.avatarAssetId = assetId;
    setState(std::move(next));
    co_await saveDraft();
}

QCoro::Task<> OnboardingViewModel::complete()
{
    const auto alive = lifetime();
    // A second call during a running completion returns at once, without waiting for it or
    // learning its result.
    if (m_completing)
        co_return;
    m_completing = true;
    const quint64 generation = m_generation;
    std::exception_ptr failure;
    try {
        co_await runComplete(generation);
    } catch (...) {
        failure = std::current_exception();
    }
    // `alive` is tested first, as the members must not be touched once the object is gone. After a
    // rebuild the flag has already been reset and may belong to a newer completion.
    if (alive && generation == m_generation)
        m_completing = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> OnboardingViewModel::runComplete(quint64 generation)
{
    const auto alive = lifetime();
    // Surrounding spaces are cut, so " ab " is sent as "ab" and a nickname of spaces alone is
    // refused.
    const QString nickname = state().nickname.value_or(QString()).trimmed();
    if (nickname.isEmpty() || !state().canComplete())
        throw OnboardingStateError(QStringLiteral("请完成昵称和至少 3 个兴趣标签"));

    // Once the service has taken the completion, a retry only finishes what
    // is left on this device.
    if (m_accepted && m_owner == m_accepted->owner) {
        checkOwner(generation);
        co_await finishCompletion(generation, m_accepted->profile);
        co_return;
    }

    co_await ensureAvatarUploaded();
    checkOwner(generation);
    const MineProfile profile = co_await sendCompletion(generation, nickname);
    checkOwner(generation);
    // Recorded before the local steps: if one of them throws, the next attempt finds the accepted
    // profile and does not send the completion twice.
    m_accepted = Accepted{*m_owner, generation, profile};
    co_await finishCompletion(generation, profile);
}

QCoro::Task<MineProfile> OnboardingViewModel::sendCompletion(quint64 generation, QString nickname)
{
    const auto alive = lifetime();
    const OnboardingDraft draft = state();
    const auto repository = ref().read(onboardingRepositoryProvider);
    std::optional<ApiException> unusable;
    try {
        co_return co_await repository->complete(nickname, draft.avatarAssetId, draft.avatarUrl,
                                                draft.interestIds);
    } catch (const ApiException &error) {
        if (!isUnusableAvatar(error))
            throw;
        // Copied out of the handler because the draft has to be saved with an await, which a catch
        // block does not allow.
        unusable = error;
    }
    // The upload can no longer be used: keep the image so the next attempt
    // uploads it again.
    checkOwner(generation);
    // Only the asset id and URL are cleared; the image bytes, file name and type stay for the next
    // upload.
    OnboardingDraft kept = state();
    kept.avatarAssetId.reset();
    kept.avatarUrl.reset();
    setState(std::move(kept));
    co_await saveDraft();
    // Ends in an error even though the draft was repaired, because the completion was not
    // accepted; the new upload happens when the user tries again.
    throw OnboardingStateError(QStringLiteral("头像资产已不可用，请重试以重新上传原头像"));
}

QCoro::Task<> OnboardingViewModel::finishCompletion(quint64 generation, MineProfile profile)
{
    const auto alive = lifetime();
    // The owner, store, manager and logger are taken before the first wait, so the removal and its
    // logging need no further access to the view model.
    const QString owner = *m_owner;
    const auto store = ref().read(onboardingAvatarStoreProvider);
    const auto manager = users();
    const Logger log = logger();
    // The service has the profile: a stale draft on the device must not keep
    // the account in onboarding.
    try {
        co_await store->remove(owner);
    } catch (...) {
        log.log(kTag, QStringLiteral("draft_remove_failed error=") +
                          exceptionLogText(std::current_exception()));
    }
    checkOwner(generation);
    const OVUser user = ovUserFromMineProfile(profile);
    // Comes before the session change, so if it throws the session does not move on to
    // "entry_home".
    co_await manager->updateUser(user);
    checkOwner(generation);
    SessionStore &sessions = ref().read(sessionStoreProvider.notifier());
    // Read after the waits, so the tokens passed back are the current ones; a missing token
    // becomes an empty string.
    const SessionState session = ref().read(sessionStoreProvider);
    sessions.setSession(session.accessToken.value_or(QString()),
                        session.refreshToken.value_or(QString()), QStringLiteral("entry_home"));
}

} // namespace orvat
