// The profile editor's state on scripted repositories and sheets: the form
// filled once, what one save sends, the avatar uploaded once and reused, the
// catalogue read once, and the Sorv number kept to its session.
#include "app/api/media/image_upload_repository.h"
#include "app/api/mine/mine_repository.h"
#include "app/api/mine/mine_repository_provider.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/viewmodels/mine/mine_view_model.h"
#include "app/viewmodels/profile_edit/edit_profile_state.h"
#include "app/viewmodels/profile_edit/profile_avatar_picker.h"
#include "app/viewmodels/profile_edit/profile_edit_form.h"
#include "framework/async/shared_task.h"
#include "tests/app/services/offline/display_cache_fixture.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Finishes without suspending. The value is a by-value parameter, so the coroutine frame owns it
// and the caller's copy may go away.
template <typename T> QCoro::Task<T> ready(T value)
{
    co_return value;
}

// The co_return after the rethrow is never reached, but it is what makes this function a
// coroutine. Without it the exception would leave the call itself instead of being stored in the
// task and raised where the task is awaited.
template <typename T> QCoro::Task<T> failed(std::exception_ptr error)
{
    std::rethrow_exception(error);
    co_return T{};
}

// Turns a shared answer into a plain task. The parameter is taken by value so that the frame keeps
// its own handle on the answer while it waits.
template <typename T> QCoro::Task<T> awaitShared(SharedTask<T> answer)
{
    co_return co_await answer;
}

// The message is what the user should see, so the tests expect it word for word in the toast.
// Errors of other types get a general text instead.
ApiException business(const char *message, qint64 code = 40000)
{
    ApiException::Details details;
    details.code = code;
    return ApiException(ApiExceptionType::business, QString::fromUtf8(message), details);
}

// The profile that every test starts from. Version 7 is what a save must send back, the spaces
// around the bio show whether it is trimmed, and all three region levels are filled so that a
// later choice can drop one.
MineProfile storedProfile()
{
    MineProfile profile;
    profile.id = 42;
    profile.profileVersion = 7;
    profile.nickname = QStringLiteral("阿青");
    profile.sorvId = QStringLiteral("aqing_01");
    profile.bio = QStringLiteral("  爱拍照  ");
    profile.gender = QStringLiteral("female");
    profile.birthday = QStringLiteral("1995-04-03");
    profile.occupationCode = QStringLiteral("designer");
    profile.occupationName = QStringLiteral("设计师");
    profile.region = MineRegion{QStringLiteral("440000"), QStringLiteral("广东省"),
                                QStringLiteral("440100"), QStringLiteral("广州市"),
                                QStringLiteral("440104"), QStringLiteral("越秀区")};
    return profile;
}

// Serves the same profile for every kind of read, whatever stored copies the caller asks for.
class FixedMineRepository final : public MineRepository
{
public:
    QCoro::Task<MineProfile> fetchDisplayProfile(StoredCopies) override
    {
        return ready(profile);
    }
    QCoro::Task<> logout() override { co_return; }

    MineProfile profile = storedProfile();
};

// Stands in for the account server. It records each update and counts each catalogue read, and a
// test scripts the answers by setting the public fields before it acts.
class FakeAccounts final : public MineAccountRepository
{
public:
    QCoro::Task<MineProfile> updateProfileVersioned(MineProfileUpdate update) override
    {
        // The update is recorded before the failure is considered, so a refused save is counted
        // too.
        updates.append(update);
        if (failNextSave) {
            // The flag clears itself, so one failed save is followed by one that works. The
            // catalogue failures below stay in force until the test replaces them.
            failNextSave = false;
            return failed<MineProfile>(std::make_exception_ptr(business("资料保存失败了")));
        }
        // The answer is the stored profile with only the version and nickname taken from the
        // update: expected version 7 comes back as 8. Other edited fields are therefore checked on
        // the update that was sent, not on the answer.
        MineProfile saved = storedProfile();
        saved.profileVersion = update.expectedVersion + 1;
        saved.nickname = update.nickname;
        return ready(saved);
    }
    QCoro::Task<> blockUser(QString, QString, std::optional<CancellationToken>) override
    {
        co_return;
    }
    QCoro::Task<ChinaRegionCatalog> fetchChinaRegions() override
    {
        // Counted before the failure check, so a read that fails still counts as a read.
        ++regionReads;
        if (regionFailure)
            return failed<ChinaRegionCatalog>(regionFailure);
        return ready(catalog);
    }
    QCoro::Task<QList<MineOccupationOption>> fetchOccupationOptions() override
    {
        ++occupationReads;
        if (occupationFailure)
            return failed<QList<MineOccupationOption>>(occupationFailure);
        return ready(occupations);
    }

    QList<MineProfileUpdate> updates;
    bool failNextSave = false;
    int regionReads = 0;
    int occupationReads = 0;
    ChinaRegionCatalog catalog;
    std::exception_ptr regionFailure;
    QList<MineOccupationOption> occupations;
    std::exception_ptr occupationFailure;
};

// Every upload waits until the test answers it.
class HeldUploads final : public ImageUploadRepository
{
public:
    struct Call
    {
        QString fileName;
        QString mimeType;
        QString purpose;
    };

    QCoro::Task<UploadedImage> uploadImage(QByteArray, QString fileName, QString mimeType,
                                           QString purpose, ImageUploadArgs) override
    {
        calls.append({fileName, mimeType, purpose});
        // Each upload gets a new source, because one that has been answered cannot be waited on
        // again. A test must let the upload start before it sets an answer, or the answer lands in
        // the source that is replaced here.
        answer = SharedTaskSource<UploadedImage>();
        return awaitShared(answer.task());
    }

    QList<Call> calls;
    SharedTaskSource<UploadedImage> answer;
};

// Fills the repository slot that the editor passes to its sheet. The scripted sheet ignores it, so
// these answers never decide a result.
class FakeSorvIds final : public SorvIdRepository
{
public:
    QCoro::Task<SorvIdSettings> fetch() override { return ready(SorvIdSettings{}); }
    QCoro::Task<SorvIdSettings> change(QString, QString) override
    {
        return ready(SorvIdSettings{});
    }
};

// The sheets answer what the test put in; every call is noted.
class ScriptedUi final : public EditProfileUi
{
public:
    void toast(const QString &text, Tone tone) override
    {
        toasts << text;
        tones << tone;
    }
    QCoro::Task<std::optional<QString>> editText(ProfileTextField field, QString current) override
    {
        textAsked << qMakePair(field, current);
        return ready(textAnswer);
    }
    QCoro::Task<std::optional<QString>> chooseGender(QString current) override
    {
        genderAsked << current;
        return ready(genderAnswer);
    }
    QCoro::Task<std::optional<QString>> chooseOccupation(QList<MineOccupationOption> options,
                                                         QString current) override
    {
        occupationsShown = options;
        occupationAsked << current;
        return ready(occupationAnswer);
    }
    QCoro::Task<std::optional<MineRegion>>
    chooseRegion(std::shared_ptr<const ChinaRegionCatalog> catalog,
                 std::optional<MineRegion> current) override
    {
        // Only the address is noted. Comparing two addresses shows whether two openings were given
        // the same catalogue object.
        catalogsShown << catalog.get();
        regionAsked << current;
        return ready(regionAnswer);
    }
    QCoro::Task<std::optional<QDate>> chooseBirthday(QDate initial, QDate today) override
    {
        birthdayAsked << qMakePair(initial, today);
        return ready(birthdayAnswer);
    }
    QCoro::Task<std::optional<SorvIdSettings>>
    editSorvId(std::shared_ptr<SorvIdRepository>, std::function<bool()> stillCurrent) override
    {
        // The hook runs before the sheet asks whether it is still current. A session change made
        // inside it is therefore seen as happening while the sheet is open.
        if (whileSorvSheetOpen)
            whileSorvSheetOpen();
        sheetStillCurrent = stillCurrent();
        return ready(sorvAnswer);
    }
    void close() override { ++closed; }

    QStringList toasts;
    QList<Tone> tones;
    QList<QPair<ProfileTextField, QString>> textAsked;
    std::optional<QString> textAnswer;
    QStringList genderAsked;
    std::optional<QString> genderAnswer;
    QList<MineOccupationOption> occupationsShown;
    QStringList occupationAsked;
    std::optional<QString> occupationAnswer;
    QList<const ChinaRegionCatalog *> catalogsShown;
    QList<std::optional<MineRegion>> regionAsked;
    std::optional<MineRegion> regionAnswer;
    QList<QPair<QDate, QDate>> birthdayAsked;
    std::optional<QDate> birthdayAnswer;
    std::function<void()> whileSorvSheetOpen;
    bool sheetStillCurrent = false;
    std::optional<SorvIdSettings> sorvAnswer;
    int closed = 0;
};

// The length of 10 counts the byte 0x89 and the nine characters after it. The avatar test compares
// these bytes with the preview.
PickedImage pickedPng()
{
    PickedImage image;
    image.bytes = QByteArray("\x89PNG-bytes", 10);
    image.name = QStringLiteral("me.png");
    image.mimeType = QStringLiteral("image/png");
    return image;
}

// Builds the editor state on a container in which the repositories and the picker are replaced by
// fakes. The fakes are shared pointers held by the fixture too, so a test can script them and read
// their records while the container uses them.
class EditProfileStateTest : public DisplayCacheTest
{
protected:
    EditProfileStateTest()
    {
        // The picker reads picked and pickFailure when it is called, not when the container is
        // built. A test can therefore change them between two picks.
        ProfileAvatarPick pick = [this](ImagePickRequest request) -> QCoro::Task<std::optional<PickedImage>> {
            pickRequests << request;
            if (pickFailure)
                return failed<std::optional<PickedImage>>(pickFailure);
            return ready(picked);
        };
        // The session is signed in as user 42, the same id as in the stored profile.
        container.emplace(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            clockProvider.overrideWithValue(sharedClock()),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                AuthTokenSnapshot{QStringLiteral("access"), QStringLiteral("refresh"),
                                  QStringLiteral("entry_home"), QStringLiteral("42")})),
            mineRepositoryProvider.overrideWithValue(std::shared_ptr<MineRepository>(mine)),
            mineAccountRepositoryProvider.overrideWithValue(
                std::shared_ptr<MineAccountRepository>(accounts)),
            imageUploadRepositoryProvider.overrideWithValue(
                std::shared_ptr<ImageUploadRepository>(uploads)),
            sorvIdRepositoryProvider.overrideWithValue(std::shared_ptr<SorvIdRepository>(sorvIds)),
            profileAvatarPickerProvider.overrideWithValue(pick),
        });
        // Listening starts the profile load and keeps the view model alive. The settle that
        // follows lets the load finish, since the editor is then filled from value(), which needs
        // a loaded profile.
        listening = container->listen(mineViewModelProvider, [](const AsyncValue<MineProfile> &) {});
        settle();
        state = std::make_unique<EditProfileState>(*container, ui);
        state->setProfile(profile().value());
    }
    // Unwinds in dependency order: the pending upload is ended first, then the editor goes, then
    // the listener, and last the container that both of them use.
    ~EditProfileStateTest() override
    {
        // An upload that is still held would leave pickAvatar waiting on an editor about to be
        // destroyed. Ending it with a cancellation and settling lets that coroutine finish while
        // the editor still exists.
        uploads->answer.setError(std::make_exception_ptr(
            ApiException(ApiExceptionType::cancelled, QStringLiteral("test over"))));
        settle();
        state.reset();
        listening = {};
        container.reset();
    }

    AsyncValue<MineProfile> profile() { return container->read(mineViewModelProvider); }
    // Starts the work and lets the loop settle, but does not check that it finished. Tests whose
    // work stays suspended keep their own probe instead, because this one is gone when the call
    // returns.
    void run(QCoro::Task<> work)
    {
        TaskProbe<void> probe(std::move(work));
        settle();
    }
    // Taken from the test clock and converted to local time, so that "tomorrow" in a test means
    // the day after the one the editor sees.
    QDate today() const { return clock.nowUtc().toLocalTime().date(); }

    std::shared_ptr<FixedMineRepository> mine = std::make_shared<FixedMineRepository>();
    std::shared_ptr<FakeAccounts> accounts = std::make_shared<FakeAccounts>();
    std::shared_ptr<HeldUploads> uploads = std::make_shared<HeldUploads>();
    std::shared_ptr<FakeSorvIds> sorvIds = std::make_shared<FakeSorvIds>();
    std::optional<PickedImage> picked = pickedPng();
    std::exception_ptr pickFailure;
    QList<ImagePickRequest> pickRequests;
    ScriptedUi ui;
    std::optional<ProviderContainer> container;
    ProviderSubscription listening;
    std::unique_ptr<EditProfileState> state;
};

// The first profile fills the form, and later ones replace only the stored profile behind it. A
// nickname the user has typed therefore survives a refresh, while profile() already returns the
// server's newer one.
TEST_F(EditProfileStateTest, TheFormIsFilledOnceAndTheRowsReadItsValues)
{
    EXPECT_EQ(state->nickname(), QStringLiteral("阿青"));
    EXPECT_EQ(state->bioText(), QStringLiteral("爱拍照"));
    EXPECT_EQ(state->genderText(), QStringLiteral("女"));
    EXPECT_EQ(state->birthdayText(), QStringLiteral("1995-04-03"));
    EXPECT_EQ(state->regionText(), QStringLiteral("广东省 广州市 越秀区"));
    EXPECT_EQ(state->occupationText(), QStringLiteral("设计师"));

    // The edit comes before the second profile, so a refill would be noticed by losing the typed
    // name.
    ui.textAnswer = QStringLiteral("新名字");
    run(state->editNickname());
    MineProfile later = storedProfile();
    later.nickname = QStringLiteral("服务器的新名字");
    later.bio.reset();
    state->setProfile(later);
    EXPECT_EQ(state->nickname(), QStringLiteral("新名字")) << "a later profile refills nothing";
    EXPECT_EQ(state->profile()->nickname, QStringLiteral("服务器的新名字"));

    // An empty profile reads as unset everywhere.
    EditProfileState empty(*container, ui);
    MineProfile bare;
    bare.id = 42;
    // The text is no date at all, and the row must then read as unset instead of showing it.
    bare.birthday = QStringLiteral("不是日期");
    empty.setProfile(bare);
    EXPECT_EQ(empty.bioText(), QStringLiteral("未填写"));
    EXPECT_EQ(empty.gender(), QStringLiteral("unknown"));
    EXPECT_EQ(empty.genderText(), QStringLiteral("不公开"));
    EXPECT_EQ(empty.birthdayText(), QStringLiteral("未设置"));
    EXPECT_EQ(empty.regionText(), QStringLiteral("未设置"));
    EXPECT_EQ(empty.occupationText(), QStringLiteral("未设置"));
}

// Changes the bio, gender and region through their sheets, then saves once. Fields that were not
// touched must go out with their stored values, and an avatar that was never changed must be left
// out.
TEST_F(EditProfileStateTest, OneSaveSendsTheTrimmedFormAndClosesThePage)
{
    ui.textAnswer = QStringLiteral("   ");
    run(state->editBio());
    ui.genderAnswer = QStringLiteral("male");
    run(state->selectGender());
    EXPECT_EQ(ui.genderAsked, QStringList{QStringLiteral("female")});
    // The only city here has no districts. Choosing it has to replace the stored three-level
    // region completely, so the old district 440104 may not be sent along with city 441900.
    accounts->catalog.provinces = {
        {QStringLiteral("440000"), QStringLiteral("广东省"),
         {{QStringLiteral("441900"), QStringLiteral("东莞市"), {}}}}};
    ui.regionAnswer = MineRegion{QStringLiteral("440000"), QStringLiteral("广东省"),
                                 QStringLiteral("441900"), QStringLiteral("东莞市"), {}, {}};
    run(state->selectRegion());
    EXPECT_EQ(state->regionText(), QStringLiteral("广东省 东莞市"));

    run(state->save());
    ASSERT_EQ(accounts->updates.size(), 1);
    const MineProfileUpdate &sent = accounts->updates.front();
    EXPECT_EQ(sent.expectedVersion, 7);
    EXPECT_EQ(sent.nickname, QStringLiteral("阿青"));
    EXPECT_EQ(sent.bio, QString()) << "a bio of spaces saves empty";
    EXPECT_EQ(sent.gender, QStringLiteral("male"));
    EXPECT_EQ(sent.birthday, QStringLiteral("1995-04-03"));
    EXPECT_EQ(sent.occupationCode, QStringLiteral("designer"));
    EXPECT_EQ(sent.provinceCode, QStringLiteral("440000"));
    EXPECT_EQ(sent.cityCode, QStringLiteral("441900"));
    EXPECT_EQ(sent.districtCode, std::nullopt) << "an absent district is left out";
    EXPECT_EQ(sent.avatarAssetId, std::nullopt);
    EXPECT_EQ(sent.avatarUrl, std::nullopt);
    EXPECT_EQ(ui.toasts, QStringList{QStringLiteral("个人资料已更新")});
    EXPECT_EQ(ui.closed, 1);
    // The form sent version 7 and the fake answered with 8. Seeing 8 in the view model shows that
    // the answer was handed on and not just dropped when the page closed.
    EXPECT_EQ(profile().value().profileVersion, 8) << "the saved profile is published";
}

// Both refusals happen before any request is made and leave the page open. The checks run in
// order, so the nickname has to be valid again before the birthday check can be reached.
TEST_F(EditProfileStateTest, RefusedSavesSendNothing)
{
    ui.textAnswer = QStringLiteral("   ");
    run(state->editNickname());
    run(state->save());
    EXPECT_EQ(ui.toasts, QStringList{QStringLiteral("请输入昵称")});

    ui.textAnswer = QStringLiteral("阿青");
    run(state->editNickname());
    // One day past today is the smallest date that must be refused.
    ui.birthdayAnswer = today().addDays(1);
    run(state->selectBirthday());
    run(state->save());
    EXPECT_EQ(ui.toasts.last(), QStringLiteral("生日不能晚于当前日期"));
    EXPECT_TRUE(accounts->updates.isEmpty());
    EXPECT_EQ(ui.closed, 0);
}

// Follows one picked image through an upload that is still running, a save that fails and a retry.
// The uploaded asset has to outlive the failed save, so that the retry sends it again without a
// second upload.
TEST_F(EditProfileStateTest, AnUploadingAvatarHoldsTheSaveAndARetryReusesIt)
{
    // The probe is kept for the whole test because the upload does not end until the test answers
    // it.
    TaskProbe<void> picking(state->pickAvatar());
    settle();
    ASSERT_EQ(pickRequests.size(), 1);
    EXPECT_EQ(pickRequests.front().quality, 88);
    ASSERT_EQ(uploads->calls.size(), 1);
    EXPECT_EQ(uploads->calls.front().fileName, QStringLiteral("me.png"));
    EXPECT_EQ(uploads->calls.front().mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(uploads->calls.front().purpose, QStringLiteral("avatar"));
    EXPECT_TRUE(state->uploadingAvatar());
    EXPECT_FALSE(state->canChangeAvatar());

    // A save during the upload is refused rather than queued: there is a toast and no update, and
    // the user has to save again later.
    run(state->save());
    EXPECT_EQ(ui.toasts, QStringList{QStringLiteral("头像仍在上传，请稍候")});
    EXPECT_TRUE(accounts->updates.isEmpty());

    // The address comes back with a space on each side. Both updates below must carry it trimmed.
    uploads->answer.setValue(UploadedImage{QStringLiteral(" https://img.test/a.png "),
                                           QStringLiteral("asset-9")});
    settle();
    ASSERT_TRUE(picking.done());
    EXPECT_FALSE(state->uploadingAvatar());
    EXPECT_EQ(state->avatarPreview(), pickedPng().bytes) << "the picked bytes are the preview";

    accounts->failNextSave = true;
    run(state->save());
    EXPECT_EQ(ui.toasts.last(), QStringLiteral("资料保存失败了"));
    EXPECT_EQ(ui.closed, 0);
    run(state->save());
    ASSERT_EQ(accounts->updates.size(), 2);
    // Two updates were recorded, the refused one and the successful one. Both must name the same
    // asset and address.
    for (const MineProfileUpdate &sent : accounts->updates) {
        EXPECT_EQ(sent.avatarAssetId, QStringLiteral("asset-9"));
        EXPECT_EQ(sent.avatarUrl, QStringLiteral("https://img.test/a.png"));
    }
    EXPECT_EQ(uploads->calls.size(), 1) << "uploaded once";
    EXPECT_EQ(ui.closed, 1);
}

// After each failure the editor must be back where it was, with no asset id, no preview and a
// picker that can be used again. The rows run on one editor, so a leftover from one would show in
// the next.
TEST_F(EditProfileStateTest, AvatarFailuresSayWhatWentWrong)
{
    struct Case
    {
        const char *name;
        std::exception_ptr pickFailure;
        std::optional<UploadedImage> uploaded;
        std::exception_ptr uploadFailure;
        const char *toast;
    };
    // An upload that succeeds but lacks its asset id or its address counts as failed, since a save
    // needs both. A refusal by the server shows the server's own message.
    const Case cases[] = {
        {"unreadable", std::make_exception_ptr(ImagePickException(QStringLiteral("bad"))),
         std::nullopt, nullptr, "无法读取所选图片文件，请重新选择"},
        {"refused", nullptr, std::nullopt, std::make_exception_ptr(business("图片太大了")),
         "图片太大了"},
        {"no asset id", nullptr, UploadedImage{QStringLiteral("https://img.test/a.png"), {}},
         nullptr, "头像上传失败，请稍后重试"},
        {"no url", nullptr, UploadedImage{QString(), QStringLiteral("asset")}, nullptr,
         "头像上传失败，请稍后重试"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui.toasts.clear();
        pickFailure = c.pickFailure;
        TaskProbe<void> picking(state->pickAvatar());
        // Settling first lets the pick reach the upload, which installs the source that is
        // answered below. In the unreadable row no upload starts, and neither answer is set.
        settle();
        if (c.uploaded)
            uploads->answer.setValue(*c.uploaded);
        if (c.uploadFailure)
            uploads->answer.setError(c.uploadFailure);
        settle();
        ASSERT_TRUE(picking.done());
        EXPECT_EQ(ui.toasts, QStringList{QString::fromUtf8(c.toast)});
        EXPECT_TRUE(state->canChangeAvatar());
        EXPECT_EQ(state->avatarAssetId(), std::nullopt);
        EXPECT_TRUE(state->avatarPreview().isEmpty());
    }

    // Nothing picked: nothing uploaded, nothing said.
    pickFailure = nullptr;
    // An empty pick means the user closed the picker, which is not a failure and so needs no
    // message.
    picked.reset();
    const auto before = uploads->calls.size();
    ui.toasts.clear();
    run(state->pickAvatar());
    EXPECT_EQ(uploads->calls.size(), before);
    EXPECT_TRUE(ui.toasts.isEmpty());
}

// The sheet gets two dates: where to open and the latest day allowed. The first is the current
// birthday if there is one, otherwise the default worked out from today.
TEST_F(EditProfileStateTest, TheBirthdaySheetOpensOnTheBirthdayOrTwentyYearsBack)
{
    ui.birthdayAnswer = QDate(2001, 2, 3);
    run(state->selectBirthday());
    ASSERT_EQ(ui.birthdayAsked.size(), 1);
    EXPECT_EQ(ui.birthdayAsked[0].first, QDate(1995, 4, 3));
    EXPECT_EQ(ui.birthdayAsked[0].second, today());
    EXPECT_EQ(state->birthdayText(), QStringLiteral("2001-02-03"));

    // A second editor is needed because a form is filled only once, so the first one could not be
    // given a profile without a birthday.
    EditProfileState fresh(*container, ui);
    MineProfile bare = storedProfile();
    bare.birthday.reset();
    fresh.setProfile(bare);
    ui.birthdayAnswer.reset();
    run(fresh.selectBirthday());
    ASSERT_EQ(ui.birthdayAsked.size(), 2);
    EXPECT_EQ(ui.birthdayAsked[1].first, defaultProfileBirthday(today()));
    EXPECT_EQ(fresh.birthday(), std::nullopt) << "a dismissed sheet changes nothing";
}

// One editor keeps its catalogue after the first successful read, so opening the sheet three times
// costs one request. No region answer is scripted, so every opening is dismissed and the region
// stays as it was.
TEST_F(EditProfileStateTest, TheCatalogueIsReadOnceAcrossOpenings)
{
    accounts->catalog.provinces = {{QStringLiteral("110000"), QStringLiteral("北京市"), {}}};
    for (int i = 0; i < 3; ++i)
        run(state->selectRegion());
    EXPECT_EQ(accounts->regionReads, 1);
    ASSERT_EQ(ui.catalogsShown.size(), 3);
    EXPECT_EQ(ui.catalogsShown[0], ui.catalogsShown[2]);
    EXPECT_EQ(ui.regionAsked[0], storedProfile().region) << "opens at the current region";
    EXPECT_FALSE(state->loadingRegions());

    struct Case
    {
        const char *name;
        std::exception_ptr failure;
        const char *toast;
    };
    // The empty row has no error: the read succeeds but returns no provinces. The sheet must not
    // open on that, and the user gets a message of its own.
    const Case failures[] = {
        {"empty", nullptr, "暂无可选地区"},
        {"refused", std::make_exception_ptr(business("地区暂不可用")), "地区暂不可用"},
        {"other", std::make_exception_ptr(std::runtime_error("boom")),
         "地区数据加载失败，请稍后重试"},
    };
    for (const Case &c : failures) {
        SCOPED_TRACE(c.name);
        // Each row uses a new editor, because the first one already holds a catalogue and would
        // not read again.
        EditProfileState fresh(*container, ui);
        fresh.setProfile(storedProfile());
        accounts->catalog.provinces.clear();
        accounts->regionFailure = c.failure;
        ui.toasts.clear();
        run(fresh.selectRegion());
        EXPECT_EQ(ui.toasts, QStringList{QString::fromUtf8(c.toast)});
        EXPECT_FALSE(fresh.loadingRegions());
        EXPECT_EQ(fresh.regionText(), QStringLiteral("广东省 广州市 越秀区"));
    }
}

// The sheet answers with a code only, and the editor finds the name to display in the list it was
// given: "teacher" gives 教师.
TEST_F(EditProfileStateTest, OccupationsAreChosenByCode)
{
    accounts->occupations = {{QStringLiteral("teacher"), QStringLiteral("教师"), 1},
                             {QStringLiteral("designer"), QStringLiteral("设计师"), 2}};
    ui.occupationAnswer = QStringLiteral("teacher");
    run(state->selectOccupation());
    EXPECT_EQ(ui.occupationAsked, QStringList{QStringLiteral("designer")});
    EXPECT_EQ(state->occupationCode(), QStringLiteral("teacher"));
    EXPECT_EQ(state->occupationText(), QStringLiteral("教师"));
    EXPECT_FALSE(state->loadingOccupations());

    struct Case
    {
        const char *name;
        std::exception_ptr failure;
        const char *toast;
    };
    const Case failures[] = {
        {"empty", nullptr, "暂无可选职业"},
        {"refused", std::make_exception_ptr(business("职业暂不可用")), "职业暂不可用"},
        {"other", std::make_exception_ptr(std::runtime_error("boom")),
         "职业选项加载失败，请稍后重试"},
    };
    // The same editor is used again after a successful choice, and the failures still show up. So
    // each opening reads the occupations anew, unlike the regions.
    for (const Case &c : failures) {
        SCOPED_TRACE(c.name);
        accounts->occupations.clear();
        accounts->occupationFailure = c.failure;
        ui.toasts.clear();
        run(state->selectOccupation());
        EXPECT_EQ(ui.toasts, QStringList{QString::fromUtf8(c.toast)});
        // A failed read must leave the occupation chosen above in place.
        EXPECT_EQ(state->occupationText(), QStringLiteral("教师"));
    }
}

// The sheet can stay open for a long time, so its answer is applied only if the session it was
// opened under is still there. The first half applies version 9 to the published profile, and the
// second changes the session in between.
TEST_F(EditProfileStateTest, ANewSorvNumberAppliesOnlyUnderTheSameSession)
{
    SorvIdSettings saved;
    saved.sorvId = QStringLiteral("aqing_new");
    saved.profileVersion = 9;
    ui.sorvAnswer = saved;
    run(state->editSorvId());
    EXPECT_TRUE(ui.sheetStillCurrent);
    EXPECT_EQ(profile().value().sorvId, QStringLiteral("aqing_new"));
    EXPECT_EQ(profile().value().profileVersion, 9);
    EXPECT_EQ(ui.toasts, QStringList{QStringLiteral("Sorv 号已更新，好友和聊天记录都还在")});

    // The session moves on while the sheet is open: nothing is applied.
    saved.sorvId = QStringLiteral("aqing_late");
    ui.sorvAnswer = saved;
    ui.toasts.clear();
    // Signs in as user 43 while the sheet is still waiting. The sheet then returns a number that
    // belongs to user 42, and it has to be dropped without a toast.
    ui.whileSorvSheetOpen = [this] {
        container->read(sessionStoreProvider.notifier())
            .setSession(QStringLiteral("access-2"), QStringLiteral("refresh-2"),
                        QStringLiteral("entry_home"), QStringLiteral("43"));
    };
    run(state->editSorvId());
    EXPECT_FALSE(ui.sheetStillCurrent);
    EXPECT_TRUE(ui.toasts.isEmpty());
    const AsyncValue<MineProfile> after = profile();
    // After the session change the profile may be loading again and have no value. The number is
    // compared only when there is one.
    if (after.hasValue()) {
        EXPECT_NE(after.value().sorvId, QStringLiteral("aqing_late"));
    }
}

} // namespace
