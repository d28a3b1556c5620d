/*
 * Drives the report page with synthetic clicks and keys against a scripted image picker and a
 * loopback server, then reads back the evidence, the toast, the recorded requests and the route's
 * answer. A test usually opens the page, picks screenshots, chooses a reason and submits. Picker
 * answers and one-time server replies sit in queues, so they have to be in place before the click
 * that consumes them. Picking, uploading and reporting run asynchronously, which is why checks
 * follow a wait for the page's own picking or submitting state, and route or toast animations are
 * finished before the window is inspected.
 */
#include "app/api/community/community_moderation_enabled.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image_viewer/image_preview_overlay.h"
#include "app/components/common/image_viewer/orvat_image_preview.h"
#include "app/components/report/report_evidence_thumbnail.h"
#include "app/components/report/report_form.h"
#include "app/session/session_store.h"
#include "report_screen.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Toasts are compared as whole strings, so these two must match the page's wording exactly.
const QString kTypeRefused = QStringLiteral("证据仅支持 JPG、PNG 或 WebP");
const QString kTooLarge = QStringLiteral("每张证据截图不能超过 5MB");

// Flattens the evidence to "name type" strings, such as "a.png image/png", so that one list
// comparison covers the order, the final name and the final type together.
QStringList fileNames(const ReportTargetPage *page)
{
    QStringList names;
    for (const ReportEvidence &shot : page->evidence())
        names << shot.fileName + QLatin1Char(' ') + shot.mimeType;
    return names;
}

// The multipart field `name`'s header line of an upload, e.g. its file name.
bool uploadNames(const RecordedRequest &upload, const QString &fileName)
{
    // Searches the raw multipart bytes instead of parsing them. The quotes are part of the search,
    // so "b.jpg" does not match a longer name that merely ends the same way.
    return upload.body.contains("filename=\"" + fileName.toUtf8() + "\"") &&
           upload.body.contains("report_evidence");
}

// GoogleTest builds a new fixture for each test, so picks, recorded requests and the asset id
// count start afresh every time.
class ReportTargetPageTest : public ::testing::Test
{
protected:
    // Runs one complete pick through the add button. It returns void because ASSERT_TRUE can only
    // return from a void function; on failure it leaves this helper, not the calling test. A held
    // or failing pick is driven by hand in the tests instead.
    void pick(ReportTargetPage *page, QList<PickedImage> answer)
    {
        // Queued before the click, since the fake takes its next answer when the page asks for
        // images.
        screen.picker->answers.enqueue(std::move(answer));
        QTest::mouseClick(page->form()->addEvidenceButton(), Qt::LeftButton);
        ASSERT_TRUE(screen.waitUntil([&] { return !page->isPicking(); }));
    }
    // Waits until the page stops submitting; a report that went through closes it.
    bool submitted(ReportTargetPage *page)
    {
        // A successful report closes the page, which can destroy it during the wait. The QPointer
        // turns null then, where a plain pointer would dangle in the next poll.
        const QPointer<ReportTargetPage> open(page);
        return screen.waitUntil([&] { return !open || !open->isSubmitting(); });
    }
    // The index is the position in the form's list of reasons; the tests below rely on 0 being
    // spam, 1 harassment and 4 fraud.
    void chooseReason(ReportTargetPage *page, int index)
    {
        QTest::mouseClick(page->form()->reasonButtons().at(index), Qt::LeftButton);
    }
    // Submits and waits for the outcome, whether the report succeeds or fails. Tests that hold a
    // server reply click the button themselves, because this helper would wait for a submission
    // that cannot end yet.
    void submit(ReportTargetPage *page)
    {
        QTest::mouseClick(page->form()->submitButton(), Qt::LeftButton);
        ASSERT_TRUE(submitted(page));
        // A page that closes leaves through a transition; finishing it lets callers check
        // reportPage() and result straight away.
        screen.finishTransitions();
    }

    ReportScreen screen;
};

// The limit passed to the picker is three minus the screenshots already present: 3 - 0 = 3 for the
// first pick and 3 - 2 = 1 for the second.
TEST_F(ReportTargetPageTest, ThePickerIsAskedForWhatIsLeftAtQuality92WithoutABound)
{
    ReportTargetPage *page = screen.open(postTarget());
    ASSERT_TRUE(page);
    pick(page, {FakeImagePicker::file("a.png", "image/png"),
                FakeImagePicker::file("b.jpg", "image/jpeg")});
    ASSERT_EQ(screen.picker->asks.size(), 1);
    EXPECT_EQ(screen.picker->asks[0].limit, 3);

    // Three files come back although the limit will be 1, so the page has to cut the answer itself
    // and cannot rely on the picker to respect the limit.
    pick(page,
         {FakeImagePicker::file("c.png", "image/png"), FakeImagePicker::file("d.png", "image/png"),
          FakeImagePicker::file("e.png", "image/png")});
    ASSERT_EQ(screen.picker->asks.size(), 2);
    const FakeImagePicker::Ask &second = screen.picker->asks[1];
    EXPECT_EQ(second.limit, 1) << "two screenshots present";
    EXPECT_EQ(second.request.quality, 92);
    // A default QSize is invalid, and that is how the request says that images are not to be
    // scaled down.
    EXPECT_FALSE(second.request.maxSize.isValid()) << "no size bound";
    EXPECT_EQ(fileNames(page),
              (QStringList{"a.png image/png", "b.jpg image/jpeg", "c.png image/png"}))
        << "of three returned, only the first is considered";
    EXPECT_EQ(page->form()->thumbnails().size(), 3);
    EXPECT_FALSE(page->form()->addEvidenceButton()->isEnabled()) << "three is the most";

    // Removing the middle screenshot keeps the order of the other two and brings the count under
    // three, which enables the add button again.
    QTest::mouseClick(page->form()->thumbnails().at(1)->removeButton(), Qt::LeftButton);
    EXPECT_EQ(fileNames(page), (QStringList{"a.png image/png", "c.png image/png"}));
    EXPECT_TRUE(page->form()->addEvidenceButton()->isEnabled());
}

// Each row opens a new page on the same screen, picks one file and checks whether it was taken,
// under which name and type, and with which toast.
TEST_F(ReportTargetPageTest, EvidenceIsJudgedByWhatWasPickedAndItsSize)
{
    struct Case
    {
        const char *what;
        PickedImage picked;
        QString added; // "name type", empty when refused
        QString toast;
    };
    // The type declared for the picked file decides first, trimmed and without regard to case; the
    // file name's ending decides when no type is declared. A name without a dot is replaced by
    // "report-evidence" plus the ending of the type. The size limit is inclusive: 5 x 1024 x 1024
    // = 5242880 bytes pass, and 5242881 are refused.
    const Case cases[] = {
        {"a GIF, which the picker made a JPEG",
         FakeImagePicker::file("anim.gif", "image/gif"),
         {},
         kTypeRefused},
        {"a PNG named without a dot",
         FakeImagePicker::file("screenshot", "image/png"),
         "report-evidence.png image/png",
         {}},
        {"a padded upper-case WebP type",
         FakeImagePicker::file("x", " IMAGE/WEBP "),
         "report-evidence.webp image/webp",
         {}},
        {"a HEIC without a type", FakeImagePicker::file("IMG_1.HEIC", ""), {}, kTypeRefused},
        {"a JPEG known by its name",
         FakeImagePicker::file("IMG_2.JPG", ""),
         "IMG_2.JPG image/jpeg",
         {}},
        {"exactly 5 MB",
         FakeImagePicker::file("big.png", "image/png", QByteArray(5242880, 'x')),
         "big.png image/png",
         {}},
        {"a byte more",
         FakeImagePicker::file("huge.png", "image/png", QByteArray(5242881, 'x')),
         {},
         kTooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ReportTargetPage *page = screen.open(postTarget());
        ASSERT_TRUE(page);
        pick(page, {c.picked});
        EXPECT_EQ(fileNames(page), c.added.isEmpty() ? QStringList() : QStringList{c.added});
        // Rows that expect the file to be taken leave the toast unchecked.
        if (!c.toast.isEmpty()) {
            EXPECT_EQ(screen.toast(), c.toast);
        }
        // Closes the page so that the next row starts with no evidence and the full limit of
        // three.
        page->leave();
        screen.finishTransitions();
        // Moves the virtual clock, so nothing really waits. A toast left standing could satisfy
        // the next refused row with the message of the row before.
        screen.clock->advance(std::chrono::seconds(4)); // the toast goes
        screen.finishTransitions();
    }
}

TEST_F(ReportTargetPageTest, AFailedPickKeepsWhatWasPickedBefore)
{
    ReportTargetPage *page = screen.open(postTarget());
    pick(page, {FakeImagePicker::file("a.png", "image/png")});
    // The click is made by hand below because a failing pick takes no queued answer.
    screen.picker->fail = true;
    QTest::mouseClick(page->form()->addEvidenceButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitUntil([&] { return !page->isPicking(); }));
    EXPECT_EQ(screen.toast(), QStringLiteral("无法读取所选图片，请检查相册权限"));
    EXPECT_EQ(fileNames(page), QStringList{"a.png image/png"});
}

// Follows the submit button through its conditions: disabled without a reason, enabled with one,
// disabled again while a pick runs, and enabled once the pick ends.
TEST_F(ReportTargetPageTest, SubmittingNeedsAReasonAndNoPickRunning)
{
    ReportTargetPage *page = screen.open(postTarget());
    QPushButton *submit = page->form()->submitButton();
    EXPECT_FALSE(submit->isEnabled());
    // A click on a disabled button does nothing, so this also shows that no request slips out
    // without a reason.
    QTest::mouseClick(submit, Qt::LeftButton);
    EXPECT_TRUE(screen.reports().isEmpty());

    chooseReason(page, 1);
    EXPECT_EQ(page->selectedReason(), QStringLiteral("harassment"));
    EXPECT_TRUE(page->form()->reasonButtons().at(1)->isChecked());
    EXPECT_TRUE(submit->isEnabled());

    // Holding keeps the pick open until release(), which leaves time to look at the page in
    // between. The helper pick() would wait here for an end that does not come.
    screen.picker->hold = true;
    QTest::mouseClick(page->form()->addEvidenceButton(), Qt::LeftButton);
    // Checked without a wait: the page has to enter the picking state within the click itself, or
    // a quick second click could start another pick.
    EXPECT_TRUE(page->isPicking());
    EXPECT_EQ(page->form()->addEvidenceButton()->text(), QStringLiteral("选择中…"));
    EXPECT_FALSE(submit->isEnabled());
    screen.picker->release();
    ASSERT_TRUE(screen.waitUntil([&] { return !page->isPicking(); }));
    EXPECT_EQ(page->form()->addEvidenceButton()->text(), QStringLiteral("添加"));
    EXPECT_TRUE(submit->isEnabled());
}

// Three attempts with the same two screenshots: a bare 503, a refusal with a message, then
// success. The first two share one idempotency key; the note changes before the third, which gets
// a new key but still uses the assets uploaded in the first.
TEST_F(ReportTargetPageTest, ARetryReusesTheKeyAndTheUploadsUntilTheContentChanges)
{
    ReportTargetPage *page = screen.open(postTarget(77));
    pick(page, {FakeImagePicker::file("screenshot", "image/png"),
                FakeImagePicker::file("b.jpg", "image/jpeg")});
    chooseReason(page, 0);
    EXPECT_TRUE(page->idempotencyKey().isEmpty()) << "made on the first attempt";

    // A queued reply serves one request. Once both queued failures are used up, the third attempt
    // meets the server's standing success answer.
    screen.server.enqueue("POST", QStringLiteral("/api/v1/reports"), FakeReply::raw(503));
    submit(page);
    ASSERT_EQ(screen.reports().size(), 1);
    EXPECT_FALSE(screen.toast().isEmpty());
    const QString key = page->idempotencyKey();
    EXPECT_EQ(key.size(), 36);
    ASSERT_EQ(screen.uploads().size(), 2);
    // The picked name "screenshot" has no ending, so the upload carries the replacement name the
    // page gave it.
    EXPECT_TRUE(uploadNames(screen.uploads()[0], QStringLiteral("report-evidence.png")));
    EXPECT_TRUE(uploadNames(screen.uploads()[1], QStringLiteral("b.jpg")));
    EXPECT_EQ(screen.reportPage(), page) << "the page stays with its content";

    // This failure carries a message in its envelope and the toast shows it word for word. The
    // bare 503 above has none, so there the toast is only required not to be empty.
    screen.server.enqueue("POST", QStringLiteral("/api/v1/reports"),
                          FakeReply::envelope(nullptr, 40001, QStringLiteral("举报过于频繁"), 400));
    submit(page);
    EXPECT_EQ(screen.toast(), QStringLiteral("举报过于频繁"));
    ASSERT_EQ(screen.reports().size(), 2);
    for (const RecordedRequest &sent : screen.reports()) {
        EXPECT_EQ(sent.header("idempotency-key"), key.toUtf8());
        // Two plain strings in braces become a JSON array in nlohmann::json, not a key and value,
        // so this compares the ids and their order.
        EXPECT_EQ(sent.jsonBody()["evidence_asset_ids"], (json{"asset-1", "asset-2"}));
    }
    EXPECT_EQ(screen.uploads().size(), 2) << "nothing uploaded twice";

    page->form()->noteField()->insertPlainText(QStringLiteral("一直发广告"));
    EXPECT_TRUE(page->idempotencyKey().isEmpty()) << "a note change makes a new report";
    submit(page);
    ASSERT_EQ(screen.reports().size(), 3);
    // Copied on purpose: reports() returns a new list on each call, and a reference into that
    // temporary would dangle.
    const RecordedRequest last = screen.reports().last();
    EXPECT_NE(last.header("idempotency-key"), key.toUtf8());
    // Compares the whole body, so an extra or missing field fails as well as a wrong value.
    EXPECT_EQ(last.jsonBody(), (json{{"target_type", "post"},
                                     {"target_id", 77},
                                     {"reason_code", "spam"},
                                     {"reason_note", "一直发广告"},
                                     {"evidence_asset_ids", {"asset-1", "asset-2"}}}));
    EXPECT_EQ(screen.uploads().size(), 2);
    EXPECT_EQ(screen.result, true) << "closed with true";
    EXPECT_EQ(screen.reportPage(), nullptr);
}

// After a failed submission the key is kept for a retry; each change in the table must clear it.
// At the end, choosing the reason that is already selected must leave it alone.
TEST_F(ReportTargetPageTest, EveryChangeOfContentDropsTheKey)
{
    ReportTargetPage *page = screen.open(postTarget());
    chooseReason(page, 0);
    // The order matters: the last change removes the screenshot that the second one added.
    const std::vector<std::pair<const char *, std::function<void()>>> changes{
        {"another reason", [&] { chooseReason(page, 2); }},
        {"a screenshot added", [&] { pick(page, {FakeImagePicker::file("a.png", "image/png")}); }},
        {"a screenshot removed",
         [&] {
             QTest::mouseClick(page->form()->thumbnails().at(0)->removeButton(), Qt::LeftButton);
         }},
    };
    for (const auto &[what, change] : changes) {
        SCOPED_TRACE(what);
        // The failure keeps the page open, and the attempt creates the key that the change is then
        // expected to drop.
        screen.server.enqueue("POST", QStringLiteral("/api/v1/reports"), FakeReply::raw(503));
        submit(page);
        // Without a key at this point the check after the change would pass without proving
        // anything.
        ASSERT_FALSE(page->idempotencyKey().isEmpty());
        change();
        EXPECT_TRUE(page->idempotencyKey().isEmpty());
    }
    screen.server.enqueue("POST", QStringLiteral("/api/v1/reports"), FakeReply::raw(503));
    submit(page);
    const QString key = page->idempotencyKey();
    // Reason 2 has been selected since the first change in the table, so this click selects
    // nothing new.
    chooseReason(page, 2);
    EXPECT_EQ(page->idempotencyKey(), key) << "the same reason again changes nothing";
}

// An upload can succeed and still lack "asset_id". The submission then stops before the report is
// sent, and the evidence stays without an id, so it does not count as uploaded.
TEST_F(ReportTargetPageTest, AnUploadWithoutAssetIdFailsTheSubmissionPlainly)
{
    screen.server.on("POST", QStringLiteral("/api/v1/media/images"),
                     FakeReply::envelope(json{{"url", "https://cdn.example/x.png"}}));
    ReportTargetPage *page = screen.open(postTarget());
    pick(page, {FakeImagePicker::file("a.png", "image/png")});
    chooseReason(page, 6);
    submit(page);
    EXPECT_EQ(screen.toast(), QStringLiteral("举报提交失败，请稍后重试"));
    EXPECT_TRUE(screen.reports().isEmpty());
    EXPECT_TRUE(page->evidence()[0].assetId.isEmpty());
}

// The session ends while a screenshot is still uploading. The late reply must neither lead to a
// report nor leave its asset id on the page, and a further submit without a session must not
// start.
TEST_F(ReportTargetPageTest, AReportOfAnEndedSessionIsNotSent)
{
    ReportTargetPage *page = screen.open(postTarget());
    pick(page, {FakeImagePicker::file("a.png", "image/png")});
    chooseReason(page, 0);
    // Set after the pick, which works because uploading begins with the submission and not with
    // the picking.
    screen.server.on("POST", QStringLiteral("/api/v1/media/images"), FakeReply::held());
    QTest::mouseClick(page->form()->submitButton(), Qt::LeftButton);
    // The upload has to be under way before the session is cleared; otherwise the test would cover
    // a submission that never started.
    ASSERT_TRUE(screen.waitUntil([&] { return screen.server.heldCount() == 1; }));
    screen.container().read(sessionStoreProvider.notifier()).clear();
    screen.settle();
    // The reply is complete and valid, so the ended session is the one reason to discard it.
    screen.server.release(FakeReply::envelope(json{{"asset_id", "asset-9"}}));
    ASSERT_TRUE(submitted(page));
    screen.settle();
    EXPECT_TRUE(screen.reports().isEmpty());
    EXPECT_TRUE(page->evidence()[0].assetId.isEmpty()) << "nothing of it kept for another account";
    // The page is still open, so it has given no answer; leaving it would have set this to false.
    EXPECT_EQ(screen.result, std::nullopt);
    QTest::mouseClick(page->form()->submitButton(), Qt::LeftButton);
    screen.settle();
    EXPECT_FALSE(page->isSubmitting());
    EXPECT_EQ(screen.uploads().size(), 1);
}

// The back button and Escape both close the page with false, even with a reason chosen, and
// neither sends a report.
TEST_F(ReportTargetPageTest, LeavingAnswersNothingAndSendsNothing)
{
    ReportTargetPage *page = screen.open(postTarget());
    chooseReason(page, 0);
    QTest::mouseClick(page->form()->appBar()->backButton(), Qt::LeftButton);
    screen.finishTransitions();
    EXPECT_EQ(screen.result, false);
    EXPECT_EQ(screen.reportPage(), nullptr);

    page = screen.open(postTarget());
    ASSERT_TRUE(page);
    EXPECT_FALSE(screen.routePage()->isVisible()) << "the chat below is covered";
    // Sends the key where a real keyboard would, to the focused widget, or to the page when
    // nothing has focus.
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : page, Qt::Key_Escape);
    screen.finishTransitions();
    EXPECT_EQ(screen.result, false);
    EXPECT_EQ(screen.reportPage(), nullptr);
    EXPECT_TRUE(screen.routePage()->isVisible());
    EXPECT_TRUE(screen.reports().isEmpty());
}

// The limit counts whole characters, not UTF-16 units. Each emoji takes two units, yet 498 letters
// plus two emoji count as 500, and the third emoji is dropped without leaving half of it behind.
TEST_F(ReportTargetPageTest, TheNoteKeepsToFiveHundredCharactersAndShowsItsCount)
{
    ReportTargetPage *page = screen.open(postTarget());
    QPlainTextEdit *note = page->form()->noteField();
    note->setPlainText(QString(498, QLatin1Char('a')));
    EXPECT_EQ(page->form()->noteCounter()->text(), QStringLiteral("498/500"));
    // Text is inserted at the cursor, so the cursor has to stand behind the letters for the
    // expected string to hold.
    note->moveCursor(QTextCursor::End);
    note->insertPlainText(QStringLiteral("😀😀😀"));
    EXPECT_EQ(note->toPlainText(), QString(498, QLatin1Char('a')) + QStringLiteral("😀😀"));
    EXPECT_EQ(page->form()->noteCounter()->text(), QStringLiteral("500/500"));
}

// The override has to be in place when the screen is built, so each row builds its own screen and
// the shared fixture is not used. While the value is loading the action stays hidden, as it does
// for false.
TEST(ReportRecords, TheActionShowsOnlyWhileModerationReadsTrue)
{
    struct Case
    {
        const char *what;
        std::optional<AsyncValue<bool>> value; // nothing: as the app reads it today
        bool shown;
    };
    const Case cases[] = {
        {"as today", std::nullopt, false},
        {"loading", AsyncValue<bool>::loading(), false},
        {"false", AsyncValue<bool>::data(false), false},
        {"true", AsyncValue<bool>::data(true), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Override> overrides;
        if (c.value)
            overrides.push_back(communityModerationEnabledProvider.overrideWithValue(*c.value));
        ReportScreen screen(std::move(overrides));
        ReportTargetPage *page = screen.open(postTarget());
        screen.settle();
        // isVisibleTo asks whether the action would show within the page, whatever the state of
        // the window around it.
        EXPECT_EQ(page->recordsAction()->isVisibleTo(page), c.shown);
    }
}

// Reads the form as a screen reader would. The interfaces fetched before submitting are read again
// while the report is held, so they must reflect the widgets' current names and states.
TEST_F(ReportTargetPageTest, AssistiveTechnologyHearsRolesNamesAndStates)
{
    ReportTargetPage *page = screen.open(postTarget());
    pick(page, {FakeImagePicker::file("a.png", "image/png")});
    chooseReason(page, 0);

    QAccessibleInterface *spam =
        QAccessible::queryAccessibleInterface(page->form()->reasonButtons().at(0));
    EXPECT_EQ(spam->role(), QAccessible::RadioButton);
    EXPECT_EQ(spam->text(QAccessible::Name), QStringLiteral("垃圾广告"));
    EXPECT_TRUE(spam->state().checked);
    QAccessibleInterface *fraud =
        QAccessible::queryAccessibleInterface(page->form()->reasonButtons().at(4));
    EXPECT_FALSE(fraud->state().checked);
    // The press comes through the accessibility interface without a mouse event, and must still
    // change the page's selected reason.
    fraud->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(page->selectedReason(), QStringLiteral("fraud")) << "as a click does";

    QAccessibleInterface *note = QAccessible::queryAccessibleInterface(page->form()->noteField());
    EXPECT_EQ(note->role(), QAccessible::EditableText);
    EXPECT_EQ(note->text(QAccessible::Name), QStringLiteral("补充说明（可选）"));

    QAbstractButton *remove = page->form()->thumbnails().at(0)->removeButton();
    QAccessibleInterface *removeIface = QAccessible::queryAccessibleInterface(remove);
    EXPECT_EQ(removeIface->role(), QAccessible::Button);
    EXPECT_EQ(removeIface->text(QAccessible::Name), QStringLiteral("移除截图"));
    // Names count from one, so the thumbnail at index 0 is number 1.
    EXPECT_EQ(page->form()->thumbnails().at(0)->preview()->accessibleName(),
              QStringLiteral("证据截图 1"));

    QAccessibleInterface *submit =
        QAccessible::queryAccessibleInterface(page->form()->submitButton());
    EXPECT_EQ(submit->role(), QAccessible::Button);
    EXPECT_EQ(submit->text(QAccessible::Name), QStringLiteral("提交举报"));
    EXPECT_FALSE(submit->state().disabled);

    // Holding the report keeps the page in its submitting state long enough to check that the form
    // is locked.
    screen.server.on("POST", QStringLiteral("/api/v1/reports"), FakeReply::held());
    QTest::mouseClick(page->form()->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitUntil([&] { return screen.server.heldCount() == 1; }));
    EXPECT_EQ(submit->text(QAccessible::Name), QStringLiteral("提交中…"));
    EXPECT_TRUE(submit->state().disabled);
    EXPECT_TRUE(removeIface->state().disabled) << "nothing changes while submitting";
    EXPECT_TRUE(spam->state().disabled);
    // Either state keeps the note from being changed, so the test accepts both.
    EXPECT_TRUE(note->state().disabled || note->state().readOnly);
    screen.server.release(FakeReply::envelope(nullptr));
    ASSERT_TRUE(submitted(page));
    screen.finishTransitions();
    EXPECT_EQ(screen.result, true);
}

TEST_F(ReportTargetPageTest, AThumbnailOpensTheFullImageInThePreview)
{
    ReportTargetPage *page = screen.open(postTarget());
    pick(page, {FakeImagePicker::file("a.png", "image/png")});
    ReportEvidenceThumbnail *thumbnail = page->form()->thumbnails().at(0);
    // The thumbnail gets its image some time after the pick has ended, so the test waits for the
    // image itself.
    ASSERT_TRUE(screen.waitUntil([&] { return !thumbnail->image()->image().isNull(); }));
    EXPECT_EQ(thumbnail->image()->image().size(), QSize(60, 40)) << "small images stay";
    QTest::mouseClick(thumbnail->preview(), Qt::LeftButton);
    screen.finishTransitions();
    EXPECT_NE(thumbnail->preview()->overlay(), nullptr);
}

} // namespace

namespace {

// Has its own screen because it is not part of the fixture, and therefore picks by hand. The
// assertions cover the setup; the result is the saved pictures.
TEST(ReportSnapshots, ThePageRendersAtScaleOneAndTwo)
{
    ReportScreen screen;
    ReportTargetPage *page = screen.open(postTarget());
    ASSERT_TRUE(page);
    screen.picker->answers.enqueue(
        {FakeImagePicker::file("a.png", "image/png"), FakeImagePicker::file("b.png", "image/png")});
    QTest::mouseClick(page->form()->addEvidenceButton(), Qt::LeftButton);
    // Waits for the second thumbnail's image and not just for the end of the pick, so that the
    // pictures do not show empty thumbnails. The size check comes first and guards the index.
    ASSERT_TRUE(screen.waitUntil([&] {
        const auto shown = page->form()->thumbnails();
        return shown.size() == 2 && !shown[1]->image()->image().isNull();
    }));
    QTest::mouseClick(page->form()->reasonButtons().at(2), Qt::LeftButton);
    page->form()->noteField()->setPlainText(QStringLiteral("他一直在群里发低俗图片"));
    screen.settle();
    saveSnapshots(screen.window(), QStringLiteral("report_target_page"));
    auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("report-form-scroll"));
    ASSERT_TRUE(scroll);
    // Takes the scroll area's inner widget, which includes what lies outside the visible part in
    // the window picture.
    saveSnapshots(*scroll->widget(), QStringLiteral("report_target_page_content"));
}

} // namespace
