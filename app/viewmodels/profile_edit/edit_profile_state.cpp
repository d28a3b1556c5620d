/*
 * Holds the profile form in memory, changes it through the page's sheets and sends it in one
 * update. Each public action starts a static coroutine that carries a QPointer to the state and
 * tests it after a wait, before touching members again, because the page may be gone by then.
 * Option loading, the avatar pick and the save also raise a flag while they run, which keeps a
 * second run out and drives what the rows show. A change of fields or flags is followed by
 * `changed`, and the page reads the getters again.
 */
#include "edit_profile_state.h"

#include "app/api/media/image_upload_repository.h"
#include "app/api/mine/mine_repository_provider.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/viewmodels/mine/mine_view_model.h"
#include "profile_avatar_picker.h"
#include "profile_edit_form.h"

#include <QDateTime>
#include <exception>

namespace orvat {

namespace {

const QString kUnset = QStringLiteral("未设置");
const QString kLoading = QStringLiteral("加载中…");

// The ApiException's own message, else `fallback`.
QString failureText(const std::exception_ptr &error, const QString &fallback)
{
    try {
        // Throwing again is how the type behind an exception_ptr is found. An ApiException with an
        // empty message takes the fallback too, so a toast is not left blank.
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.message().isEmpty() ? fallback : e.message();
    } catch (...) {
        return fallback;
    }
}

// Turns an empty code into no value, so a region chosen without a district leaves that field of
// the update unset.
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

// Both references are kept, not copied: the container and the page must outlive this object.
EditProfileState::EditProfileState(ProviderContainer &container, EditProfileUi &ui,
                                   QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_ui(ui)
{
}

EditProfileState::~EditProfileState() = default;

void EditProfileState::setProfile(const MineProfile &profile)
{
    m_profile = profile;
    // Only the first profile fills the form. Later ones replace m_profile alone: a nickname typed
    // over version 4 survives the arrival of version 5, and the save then sends 5 as the expected
    // version.
    if (!m_initialized) {
        m_initialized = true;
        m_nickname = profile.nickname;
        m_bio = profile.bio.value_or(QString());
        m_gender = profile.gender.value_or(QStringLiteral("unknown"));
        m_birthday = parseProfileBirthday(profile.birthday);
        m_occupationCode = profile.occupationCode;
        m_occupationName = profile.occupationName;
        m_region = profile.region;
    }
    emit changed();
}

QString EditProfileState::bioText() const
{
    // Trimming is for display only, so a bio of spaces reads as not filled in while m_bio keeps
    // them until the save trims it.
    const QString trimmed = m_bio.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("未填写") : trimmed;
}

QString EditProfileState::genderText() const
{
    return profileGenderLabel(m_gender);
}

QString EditProfileState::birthdayText() const
{
    return m_birthday ? profileDateValue(*m_birthday) : kUnset;
}

QString EditProfileState::regionText() const
{
    // The loading text wins over a region already chosen; a region whose display name is empty
    // counts as unset.
    if (m_loadingRegions)
        return kLoading;
    const QString text = m_region ? m_region->displayName() : QString();
    return text.isEmpty() ? kUnset : text;
}

QString EditProfileState::occupationText() const
{
    if (m_loadingOccupations)
        return kLoading;
    const QString name = m_occupationName.value_or(QString()).trimmed();
    return name.isEmpty() ? kUnset : name;
}

QDate EditProfileState::today() const
{
    // The clock gives UTC, so it is converted before the date is taken: 18:00 UTC on 9 May is
    // already 10 May at UTC+8, and the birthday limit must follow the user's calendar.
    return m_container.read(clockProvider)->nowUtc().toLocalTime().date();
}

std::shared_ptr<MineAccountRepository> EditProfileState::accountRepository() const
{
    return m_container.read(mineAccountRepositoryProvider);
}

MineSessionKey EditProfileState::sessionKey() const
{
    // Read afresh on each call, which lets runEditSorvId() compare the key from before the sheet
    // with the one after it.
    return m_container.read(mineSessionKeyProvider);
}

QCoro::Task<> EditProfileState::editNickname()
{
    // The QPointer is copied into the coroutine's frame and turns null when the state is
    // destroyed. A member coroutine would hold a raw `this` and could not notice.
    return runEditText(Self(this), ProfileTextField::nickname);
}

QCoro::Task<> EditProfileState::editBio()
{
    return runEditText(Self(this), ProfileTextField::bio);
}

QCoro::Task<> EditProfileState::runEditText(Self self, ProfileTextField field)
{
    if (!self || self->m_saving)
        co_return;
    const bool nickname = field == ProfileTextField::nickname;
    QString current = nickname ? self->m_nickname : self->m_bio;
    auto editing = self->m_ui.editText(field, current);
    const std::optional<QString> text = co_await std::move(editing);
    // Nothing means the sheet was dismissed. An empty string is a real answer and clears the
    // field; for the nickname, runSave() then refuses it.
    if (!self || !text)
        co_return;
    (nickname ? self->m_nickname : self->m_bio) = *text;
    emit self->changed();
}

QCoro::Task<> EditProfileState::selectGender()
{
    return runSelectGender(Self(this));
}

QCoro::Task<> EditProfileState::runSelectGender(Self self)
{
    if (!self || self->m_saving)
        co_return;
    auto choosing = self->m_ui.chooseGender(self->m_gender);
    const std::optional<QString> code = co_await std::move(choosing);
    if (!self || !code)
        co_return;
    self->m_gender = *code;
    emit self->changed();
}

QCoro::Task<> EditProfileState::selectOccupation()
{
    return runSelectOccupation(Self(this));
}

QCoro::Task<> EditProfileState::runSelectOccupation(Self self)
{
    // The loading flag keeps a second tap from starting another fetch while the first is waiting.
    if (!self || self->m_saving || self->m_loadingOccupations)
        co_return;
    self->m_loadingOccupations = true;
    emit self->changed();
    // Carries the error out of the handler, so that the self check comes before the toast and one
    // flag reset serves both success and failure.
    std::exception_ptr failure;
    try {
        // The occupations are fetched on each selection, unlike the regions, which are kept after
        // the first load.
        auto fetching = self->accountRepository()->fetchOccupationOptions();
        const QList<MineOccupationOption> options = co_await std::move(fetching);
        if (!self)
            co_return;
        if (options.isEmpty()) {
            self->m_ui.toast(QStringLiteral("暂无可选职业"), EditProfileUi::Tone::error);
        } else {
            // The sheet's wait does not count as loading.
            self->m_loadingOccupations = false;
            emit self->changed();
            auto choosing =
                self->m_ui.chooseOccupation(options, self->m_occupationCode.value_or(QString()));
            const std::optional<QString> code = co_await std::move(choosing);
            if (!self)
                co_return;
            if (code) {
                // The sheet returns just a code, so the name is looked up here and both are set
                // together, keeping the row text in step with what the save sends. A code not in
                // the list changes nothing.
                for (const MineOccupationOption &option : options) {
                    if (option.code == *code) {
                        self->m_occupationCode = option.code;
                        self->m_occupationName = option.name;
                    }
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        self->m_ui.toast(failureText(failure, QStringLiteral("职业选项加载失败，请稍后重试")),
                         EditProfileUi::Tone::error);
    // The empty list and a failed fetch arrive here with the flag still set; left so, the row
    // would keep showing the loading text and the guard above would refuse further taps.
    self->m_loadingOccupations = false;
    emit self->changed();
}

QCoro::Task<> EditProfileState::selectRegion()
{
    return runSelectRegion(Self(this));
}

QCoro::Task<> EditProfileState::runSelectRegion(Self self)
{
    if (!self || self->m_saving || self->m_loadingRegions)
        co_return;
    std::exception_ptr failure;
    try {
        // Fetched once and kept as long as this object lives. A failed fetch leaves m_catalog
        // null, so the next tap tries again.
        if (!self->m_catalog) {
            self->m_loadingRegions = true;
            emit self->changed();
            auto fetching = self->accountRepository()->fetchChinaRegions();
            ChinaRegionCatalog catalog = co_await std::move(fetching);
            if (!self)
                co_return;
            // Shared and const, so the sheet can hold the catalogue without a copy and nobody
            // changes it underneath. The loading flag drops before the sheet opens, as in the
            // occupation flow.
            self->m_catalog = std::make_shared<const ChinaRegionCatalog>(std::move(catalog));
            self->m_loadingRegions = false;
            emit self->changed();
        }
        if (self->m_catalog->provinces.isEmpty()) {
            self->m_ui.toast(QStringLiteral("暂无可选地区"), EditProfileUi::Tone::error);
        } else {
            auto choosing = self->m_ui.chooseRegion(self->m_catalog, self->m_region);
            const std::optional<MineRegion> region = co_await std::move(choosing);
            if (!self)
                co_return;
            if (region)
                self->m_region = *region;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        self->m_ui.toast(failureText(failure, QStringLiteral("地区数据加载失败，请稍后重试")),
                         EditProfileUi::Tone::error);
    self->m_loadingRegions = false;
    emit self->changed();
}

QCoro::Task<> EditProfileState::selectBirthday()
{
    return runSelectBirthday(Self(this));
}

QCoro::Task<> EditProfileState::runSelectBirthday(Self self)
{
    if (!self || self->m_saving)
        co_return;
    const QDate today = self->today();
    // Without a birthday the sheet opens at the default derived from today; that default is stored
    // only if the user confirms it.
    const QDate initial = self->m_birthday.value_or(defaultProfileBirthday(today));
    auto choosing = self->m_ui.chooseBirthday(initial, today);
    const std::optional<QDate> date = co_await std::move(choosing);
    // An invalid date is dropped just like a dismissal, so the birthday held so far stays.
    if (!self || !date || !date->isValid())
        co_return;
    self->m_birthday = *date;
    emit self->changed();
}

QCoro::Task<> EditProfileState::pickAvatar()
{
    return runPickAvatar(Self(this));
}

QCoro::Task<> EditProfileState::runPickAvatar(Self self)
{
    if (!self || !self->canChangeAvatar())
        co_return;
    // m_choosing covers the whole run, from dialog to end of upload, while m_uploading covers the
    // upload alone. runSave() tells the two stages apart by this: choosing without uploading means
    // the dialog is still open.
    self->m_choosing = true;
    emit self->changed();
    ProviderContainer &container = self->m_container;
    std::exception_ptr failure;
    QString unreadable;
    try {
        ImagePickRequest request;
        request.quality = kProfileAvatarQuality;
        const ProfileAvatarPick pick = container.read(profileAvatarPickerProvider);
        auto picking = pick(request);
        const std::optional<PickedImage> picked = co_await std::move(picking);
        // A cancelled dialog skips the upload and falls through to the flag reset below.
        if (self && picked) {
            self->m_uploading = true;
            emit self->changed();
            const QString mimeType = profileAvatarMimeType(picked->mimeType, picked->name);
            const QString fileName = profileAvatarFileName(picked->name, mimeType);
            const std::shared_ptr<ImageUploadRepository> uploads =
                container.read(imageUploadRepositoryProvider);
            const QString purpose = QStringLiteral("avatar");
            // The arguments are named locals or belong to `picked`, so they live in the
            // coroutine's frame and stay valid for the whole wait, even if this state is destroyed
            // meanwhile.
            auto uploading = uploads->uploadImage(picked->bytes, fileName, mimeType, purpose);
            const UploadedImage uploaded = co_await std::move(uploading);
            // Both values are taken before any member is set: if either call throws, the avatar
            // from an earlier upload stays intact, with its address, asset id and preview still
            // matching.
            const QString url = uploaded.requireUrl();
            const QString assetId = uploaded.requireAssetId();
            if (self) {
                self->m_avatarUrl = url;
                self->m_avatarAssetId = assetId;
                self->m_avatarPreview = picked->bytes;
            }
        }
    } catch (const ImagePickException &) {
        // This handler must stand before the catch-all. It gives an unreadable file its own text,
        // apart from the upload failures handled next.
        unreadable = QStringLiteral("无法读取所选图片文件，请重新选择");
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!unreadable.isEmpty())
        self->m_ui.toast(unreadable, EditProfileUi::Tone::error);
    else if (failure)
        self->m_ui.toast(failureText(failure, QStringLiteral("头像上传失败，请稍后重试")),
                         EditProfileUi::Tone::error);
    // Reached after success, dismissal and failure alike. A flag left set would keep
    // canChangeAvatar() false and block the save.
    self->m_uploading = false;
    self->m_choosing = false;
    emit self->changed();
}

QCoro::Task<> EditProfileState::editSorvId()
{
    return runEditSorvId(Self(this));
}

QCoro::Task<> EditProfileState::runEditSorvId(Self self)
{
    if (!self || self->m_saving)
        co_return;
    ProviderContainer &container = self->m_container;
    const MineSessionKey key = self->sessionKey();
    // The sheet may ask after the state is gone, so the pointer is tested before the key is read;
    // a destroyed state counts as no longer current.
    std::function<bool()> stillCurrent = [self, key] {
        return self && self->sessionKey() == key;
    };
    std::shared_ptr<SorvIdRepository> repository = container.read(sorvIdRepositoryProvider);
    auto editing = self->m_ui.editSorvId(repository, stillCurrent);
    const std::optional<SorvIdSettings> saved = co_await std::move(editing);
    // If the session changed while the sheet was open, the result belongs to another account and
    // is dropped without a toast.
    if (!self || !saved || self->sessionKey() != key)
        co_return;
    // The sheet has already saved the number, so it goes straight to the mine view model with the
    // new profile version; the form and save() have no part in it.
    container.read(mineViewModelProvider.notifier())
        .applySorvId(saved->sorvId, saved->profileVersion, key);
    self->m_ui.toast(QStringLiteral("Sorv 号已更新，好友和聊天记录都还在"),
                     EditProfileUi::Tone::success);
}

QCoro::Task<> EditProfileState::save()
{
    return runSave(Self(this));
}

QCoro::Task<> EditProfileState::runSave(Self self)
{
    // The file dialog alone blocks the save silently; an upload under way
    // says so, as the user may be waiting for it.
    if (!self || self->m_saving || !self->m_profile ||
        (self->m_choosing && !self->m_uploading))
        co_return;
    const QString nickname = self->m_nickname.trimmed();
    if (nickname.isEmpty()) {
        self->m_ui.toast(QStringLiteral("请输入昵称"), EditProfileUi::Tone::error);
        co_return;
    }
    if (self->m_uploading) {
        self->m_ui.toast(QStringLiteral("头像仍在上传，请稍候"), EditProfileUi::Tone::error);
        co_return;
    }
    // Today itself is accepted: on 10 May, a birthday of that day passes and 11 May stops here.
    // The date is read again, as the form may have been filled long before.
    if (self->m_birthday && *self->m_birthday > self->today()) {
        self->m_ui.toast(QStringLiteral("生日不能晚于当前日期"), EditProfileUi::Tone::error);
        co_return;
    }

    MineProfileUpdate update;
    update.expectedVersion = self->m_profile->profileVersion;
    // Both avatar fields are unset unless an upload succeeded in this editor; setProfile() does
    // not fill them from the profile.
    update.avatarUrl = self->m_avatarUrl;
    update.avatarAssetId = self->m_avatarAssetId;
    update.nickname = nickname;
    update.bio = self->m_bio.trimmed();
    update.gender = self->m_gender;
    if (self->m_birthday)
        update.birthday = profileDateValue(*self->m_birthday);
    update.occupationCode = self->m_occupationCode;
    if (self->m_region) {
        update.provinceCode = nonEmpty(self->m_region->provinceCode);
        update.cityCode = nonEmpty(self->m_region->cityCode);
        update.districtCode = nonEmpty(self->m_region->districtCode);
    }

    // Raised only after the checks, so their early returns have no flag to undo. From here
    // canSave() is false and new edits are refused.
    self->m_saving = true;
    emit self->changed();
    ProviderContainer &container = self->m_container;
    std::exception_ptr failure;
    try {
        auto saving = container.read(mineViewModelProvider.notifier()).updateProfileDetails(update);
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before the failure is looked at, so a failed save can be tried again with the form
    // as it was.
    self->m_saving = false;
    emit self->changed();
    if (failure) {
        self->m_ui.toast(failureText(failure, QStringLiteral("保存失败，请稍后重试")),
                         EditProfileUi::Tone::error);
        co_return;
    }
    self->m_ui.toast(QStringLiteral("个人资料已更新"), EditProfileUi::Tone::success);
    // Closing comes last, because the page may destroy this state in response; nothing here
    // touches it afterwards.
    self->m_ui.close();
}

} // namespace orvat
