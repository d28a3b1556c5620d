/*
 * Clicks and types through the profile and interest steps of onboarding against canned server
 * replies, then checks what the pages show, the stored draft and the number of uploads. The
 * fixture's world holds the server, the session, the draft and the upload count, and the screen
 * opens pages on top of it. Drafts, queued replies and file choices must be in place before the
 * page or click that consumes them. The pages work asynchronously, so a test waits for a visible
 * result before it reads any state. The draft carries the nickname, avatar and chosen interests
 * between the two pages.
 */
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/interests/interest_chip.h"
#include "app/components/onboarding/nickname_field.h"
#include "app/components/onboarding/onboarding_avatar_picker.h"
#include "app/components/onboarding/onboarding_logout_button.h"
#include "app/pages/onboarding/complete_profile_page.h"
#include "app/pages/onboarding/onboarding_page_frame.h"
#include "app/pages/onboarding/select_interests_page.h"
#include "tests/app/pages/auth/auth_screen.h"
#include "tests/app/viewmodels/onboarding/onboarding_world.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kCatalogue = QStringLiteral("/api/v1/interest-categories");

// Ids run on across both categories because the counter is not reset: 生活 gets 101 to 104 and 运动
// gets 105 to 108. The tests rely on these numbers when they look up chips.
json catalogue()
{
    json categories = json::array();
    int id = 100;
    for (const char *name : {"生活", "运动"}) {
        json interests = json::array();
        for (int i = 0; i < 4; ++i) {
            ++id;
            interests.push_back({{"id", id}, {"name", "兴趣" + std::to_string(id)}});
        }
        categories.push_back({{"code", name}, {"name", name}, {"interests", interests}});
    }
    return categories;
}

class OnboardingPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This is the standing reply for the catalogue. A test that wants a different first answer
        // enqueues one, which is served before this.
        world.auth.server.on("GET", kCatalogue, FakeReply::envelope(catalogue()));
        screen = std::make_unique<AuthScreen>(world.auth);
    }

    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
    // that returns a pointer. A failed open therefore runs on, and the null check in the wait
    // keeps it from dereferencing the page.
    CompleteProfilePage *openProfile()
    {
        auto *page = screen->open<CompleteProfilePage>(QStringLiteral("/onboarding/profile"));
        EXPECT_TRUE(page);
        EXPECT_TRUE(screen->waitUntil([&] { return page && !page->isBusy(); }));
        return page;
    }
    // The chip for 101 exists only once the catalogue has been answered, so finding it means the
    // page can be used. A test in which the catalogue fails cannot open the page this way.
    SelectInterestsPage *openInterests()
    {
        auto *page = screen->open<SelectInterestsPage>(QStringLiteral("/onboarding/interests"));
        EXPECT_TRUE(page);
        EXPECT_TRUE(screen->waitUntil([&] { return page && page->chip(QStringLiteral("101")); }));
        return page;
    }
    // A click toggles a chip, so passing an id that is already chosen takes it back.
    void choose(SelectInterestsPage *page, std::initializer_list<int> ids)
    {
        for (int id : ids)
            click(page->chip(QString::number(id)));
        screen->settle();
    }

    // Declared before the screen on purpose: members are destroyed in reverse order, so the screen
    // goes before the world it was built on.
    OnboardingWorld world;
    std::unique_ptr<AuthScreen> screen;
};

QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it is filled before it is encoded.
    image.fill(QColor(0x3A, 0x7D, 0x5C));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST_F(OnboardingPagesTest, TheNicknameTakesTwelveUserPerceivedCharacters)
{
    CompleteProfilePage *page = openProfile();
    QLineEdit *editor = page->nicknameField()->editor();
    editor->setFocus();
    // One character to the user but two code points and four UTF-16 units. Twelve of them make 48
    // units, so a limit that counted QChars would already stop after the third.
    const QString thumb = QStringLiteral("👍🏽");
    for (int i = 0; i < 12; ++i)
        typeText(editor, thumb);
    EXPECT_EQ(editor->text(), thumb.repeated(12));
    EXPECT_EQ(page->nicknameField()->counter()->text(), QStringLiteral("12/12"));
    typeText(editor, QStringLiteral("a"));
    // Three emoji joined by zero-width joiners, again a single visible character. The full field
    // has to refuse it as a whole and not keep a part of it.
    typeText(editor, QStringLiteral("👨‍👩‍👧"));
    EXPECT_EQ(editor->text(), thumb.repeated(12)) << "a 13th character cannot be typed";

    // A paste into a shorter name is cut to the limit.
    editor->clear();
    typeText(editor, QStringLiteral("阿"));
    // One character is present and thirteen are inserted, fourteen in all. The first eleven of the
    // pasted ones fit and the closing 二三 is dropped.
    editor->insert(QStringLiteral("一二三四五六七八九十一二三"));
    EXPECT_EQ(editor->text(), QStringLiteral("阿一二三四五六七八九十一"));
    EXPECT_EQ(page->nicknameField()->counter()->text(), QStringLiteral("12/12"));
}

TEST_F(OnboardingPagesTest, TheProfileStepRestoresUploadsAndMovesOn)
{
    // Stored under the id of the signed-in user, and before the page opens, since the page
    // restores the draft on opening. The avatar is a built-in one with neither bytes nor an asset
    // id, so nothing has been uploaded for it yet.
    world.storeDraft(QStringLiteral("42"), json{{"default_avatar_id", "avatar_xianxia_02"},
                                                {"bytes", nullptr},
                                                {"nickname", "阿青"},
                                                {"file_name", "avatar_xianxia_02.webp"},
                                                {"mime_type", "image/webp"},
                                                {"asset_id", nullptr},
                                                {"url", nullptr}});
    CompleteProfilePage *page = openProfile();
    EXPECT_EQ(page->nicknameField()->text(), QStringLiteral("阿青"));
    EXPECT_FALSE(page->avatarPicker()->shownImage().isNull());
    EXPECT_EQ(page->avatarPicker()->button()->text(), QStringLiteral("更换头像"));

    // A name of nothing but spaces counts as empty, and it is refused before any upload starts.
    page->nicknameField()->setText(QStringLiteral("   "));
    click(page->nextButton());
    screen->settle();
    EXPECT_EQ(screen->toast(), QStringLiteral("请输入昵称"));
    EXPECT_EQ(world.uploads, 0);

    page->nicknameField()->setText(QStringLiteral(" 新朋友 "));
    click(page->nextButton());
    ASSERT_TRUE(screen->waitUntil([&] { return screen->top<SelectInterestsPage>() != nullptr; }));
    // The built-in avatar is uploaded too when the step is left, which gives the draft its asset
    // id. The nickname is stored without its surrounding spaces.
    EXPECT_EQ(world.uploads, 1);
    EXPECT_EQ(world.draft().nickname, QStringLiteral("新朋友"));
    EXPECT_EQ(world.draft().avatarAssetId, QStringLiteral("asset-1"));
}

TEST_F(OnboardingPagesTest, APickedImageIsScaledReencodedAndUploaded)
{
    QTemporaryDir dir;
    // The upper-case extension is deliberate: the draft is expected to hold "Big.png" after the
    // re-encoding.
    const QString path = dir.filePath(QStringLiteral("Big.PNG"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngOf({2048, 1024}));
    // Closing flushes the data, so the page does not read a truncated image.
    file.close();

    CompleteProfilePage *page = openProfile();
    world.auth.engine.fileSelector().choosePaths(QStringLiteral("openFiles"), {path});
    click(page->avatarPicker()->button());
    ASSERT_TRUE(screen->waitUntil([&] { return world.uploads == 1 && !page->isBusy(); }));
    EXPECT_EQ(world.draft().mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(world.draft().fileName, QStringLiteral("Big.png"));
    QImage uploaded = QImage::fromData(*world.draft().avatarBytes);
    // 2048 by 1024 is halved to 1024 by 512: the longer side comes down to 1024 and the
    // proportions stay.
    EXPECT_EQ(uploaded.size(), QSize(1024, 512));
    const RecordedRequest request =
        world.auth.server.requestsTo("POST", OnboardingWorld::uploadsPath).last();
    // In a multipart body a blank line separates a part's headers from its value, so this matches
    // the purpose field together with its value.
    EXPECT_TRUE(request.body.contains("name=\"purpose\"\r\n\r\navatar"));
    EXPECT_EQ(page->avatarPicker()->button()->text(), QStringLiteral("更换头像"));

    // Cancelling the dialog changes nothing.
    click(page->avatarPicker()->button());
    ASSERT_TRUE(screen->waitUntil([&] { return !page->isBusy(); }));
    EXPECT_EQ(world.uploads, 1);
}

TEST_F(OnboardingPagesTest, AnImageThatCannotBeChosenKeepsTheBuiltInAvatar)
{
    CompleteProfilePage *page = openProfile();
    const OnboardingDraft before = world.draft();
    // Without a built-in avatar in the draft, the comparison at the end could pass with nothing
    // having been kept.
    ASSERT_TRUE(before.defaultAvatarId);
    // The dialog plug-in answers something unreadable.
    world.auth.engine.fileSelector().answerNext(QStringLiteral("openFiles"), QVariant(42));
    click(page->avatarPicker()->button());
    // Waits for the toast and not for the page to be idle, because an idle page right after the
    // click would not prove that the failure was handled.
    ASSERT_TRUE(screen->waitUntil([&] { return !screen->toast().isEmpty(); }));
    EXPECT_EQ(screen->toast(), QStringLiteral("头像上传失败，请重试"));
    screen->settle();
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(world.draft(), before);
    EXPECT_EQ(world.uploads, 0);
}

// The 3 in the label is a minimum: two chosen leave the button disabled, five read "5/3" and
// enable it. Clicking 106 again brings five down to four.
TEST_F(OnboardingPagesTest, TheCompleteButtonCountsAgainstThreeWithoutAnUpperLimit)
{
    SelectInterestsPage *page = openInterests();
    EXPECT_EQ(page->completeButton()->text(), QStringLiteral("完成 (已选 0/3)"));
    choose(page, {101, 105});
    EXPECT_EQ(page->completeButton()->text(), QStringLiteral("完成 (已选 2/3)"));
    EXPECT_FALSE(page->completeButton()->isEnabled());
    EXPECT_TRUE(page->chip(QStringLiteral("105"))->isSelected());
    choose(page, {102, 103, 106});
    EXPECT_EQ(page->completeButton()->text(), QStringLiteral("完成 (已选 5/3)"));
    EXPECT_TRUE(page->completeButton()->isEnabled());
    choose(page, {106});
    EXPECT_FALSE(page->chip(QStringLiteral("106"))->isSelected());
    EXPECT_EQ(page->completeButton()->text(), QStringLiteral("完成 (已选 4/3)"));
}

TEST_F(OnboardingPagesTest, ACatalogueThatFailsToLoadCanBeRetried)
{
    // Served once, ahead of the fixture's standing reply, so the first load fails and the retry
    // gets the real catalogue. That makes the two requests counted at the end.
    world.auth.server.enqueue("GET", kCatalogue, FakeReply::json({{"code", 50000}}, 500));
    auto *page = screen->open<SelectInterestsPage>(QStringLiteral("/onboarding/interests"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(screen->waitUntil([&] { return page->retryButton()->isVisible(); }));
    EXPECT_EQ(page->retryButton()->text(), QStringLiteral("加载失败，点击重试"));
    click(page->retryButton());
    ASSERT_TRUE(screen->waitUntil([&] { return page->chip(QStringLiteral("108")) != nullptr; }));
    EXPECT_EQ(world.auth.server.count("GET", kCatalogue), 2);
}

TEST_F(OnboardingPagesTest, AnUnusableAvatarIsReportedAndUploadedAgain)
{
    // Only the first submission is answered with this conflict; the second click gets the world's
    // normal reply.
    world.auth.server.enqueue(
        "PUT", OnboardingWorld::onboardingPath,
        FakeReply::json({{"code", 40901}, {"message", "媒体资产尚未完成上传确认"}}, 409));
    CompleteProfilePage *profile = openProfile();
    profile->nicknameField()->setText(QStringLiteral("阿青"));
    click(profile->nextButton());
    ASSERT_TRUE(screen->waitUntil([&] { return screen->top<SelectInterestsPage>() != nullptr; }));
    SelectInterestsPage *page = screen->top<SelectInterestsPage>();
    ASSERT_TRUE(screen->waitUntil([&] { return page->chip(QStringLiteral("101")) != nullptr; }));
    choose(page, {101, 102, 103});

    click(page->completeButton());
    ASSERT_TRUE(screen->waitUntil([&] { return !page->isSubmitting(); }));
    screen->settle();
    EXPECT_EQ(screen->toast(), QStringLiteral("头像资产已不可用，请重试以重新上传原头像"));
    // The failed submission must not lose the chosen interests, so the user can simply press the
    // button again.
    EXPECT_EQ(page->completeButton()->text(), QStringLiteral("完成 (已选 3/3)"));
    // The conflict alone uploads nothing. The next click does, which takes the count from one to
    // two before the profile is submitted again.
    EXPECT_EQ(world.uploads, 1);

    click(page->completeButton());
    ASSERT_TRUE(screen->waitUntil(
        [&] { return world.auth.session().nextStep == QStringLiteral("entry_home"); }));
    EXPECT_EQ(world.uploads, 2);
    EXPECT_EQ(world.auth.server.count("PUT", OnboardingWorld::onboardingPath), 2);
}

TEST_F(OnboardingPagesTest, BackKeepsTheChosenInterestsAndCancellingSignOutChangesNothing)
{
    CompleteProfilePage *profile = openProfile();
    profile->nicknameField()->setText(QStringLiteral("阿青"));
    click(profile->nextButton());
    ASSERT_TRUE(screen->waitUntil([&] { return screen->top<SelectInterestsPage>() != nullptr; }));
    SelectInterestsPage *page = screen->top<SelectInterestsPage>();
    ASSERT_TRUE(screen->waitUntil([&] { return page->chip(QStringLiteral("101")) != nullptr; }));
    choose(page, {101, 102});

    click(page->backButton());
    // Compares pointers: going back has to reveal the same page object, not a newly built one.
    ASSERT_TRUE(screen->waitUntil([&] { return screen->top<CompleteProfilePage>() == profile; }));
    // The interests were never submitted, so finding them here shows that they are kept in the
    // draft as soon as the page is left.
    EXPECT_EQ(world.draft().interestIds, (QStringList{"101", "102"}));

    click(profile->frame()->logoutButton());
    ASSERT_TRUE(screen->waitUntil([&] { return screen->button(QStringLiteral("继续填写")); }));
    // The dialog's transition has to finish before the tap, and again afterwards before the button
    // can be expected to be gone.
    screen->finishTransitions();
    screen->tap(screen->button(QStringLiteral("继续填写")));
    screen->finishTransitions();
    EXPECT_FALSE(screen->button(QStringLiteral("确认退出"))) << "the dialog is closed";
    EXPECT_EQ(world.auth.session().userId, QStringLiteral("42"));
    EXPECT_EQ(world.draft().interestIds.size(), 2);
    EXPECT_EQ(profile->frame()->logoutButton()->text(), QStringLiteral("退出账号"));
}
