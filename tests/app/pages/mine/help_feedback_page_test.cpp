/*
 * Drives the help and feedback page through a scripted screen: a fake server, a scripted image
 * picker and an in-test preferences store. Tests fill the fields or click, wait for the page to
 * finish, then read the toast, the recorded requests and what is left in the form. Much of it
 * follows the idempotency key, which changes with an edit and stays the same over a failed
 * submission. Tests with the default signed-in screen mostly share a fixture; the others build
 * their own screen, since its options are given at construction.
 */
#include "app/api/community/community_moderation_enabled.h"
#include "app/components/common/bars/orvat_app_bar_text_action.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/diagnostics/diagnostics_report_text.h"
#include "app/components/mine/mine_card_divider.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_section_card.h"
#include "app/pages/auth/login_page.h"
#include "app/pages/mine/feedback_diagnostics_panel.h"
#include "app/pages/mine/feedback_evidence_strip.h"
#include "app/pages/mine/feedback_type_row.h"
#include "app/pages/mine/help_faq_tile.h"
#include "app/pages/mine/help_feedback_page.h"
#include "help_feedback_screen.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kFeedback = QStringLiteral("/api/v1/feedback");
const QString kFeedbackWithDiagnostics = QStringLiteral("/api/v2/feedback/diagnostics");
const QString kMedia = QStringLiteral("/api/v1/media/images");
// One toast covers both limits: a description under ten characters and a whole text over 2000.
const QString kTooShortOrLong = QStringLiteral("请填写至少10字的说明，含诊断信息总计不超过2000字");
const QString kAccountChanged = QStringLiteral("账号已变化，请重新进入反馈页");
const QString kDescription = QStringLiteral("聊天记录偶尔加载失败，请帮忙看看");

// The answer to an accepted submission. The id has to be a real ticket number: the retry test
// sends 0 and the page treats that answer as a failure.
FakeReply ticket(qint64 id = 12)
{
    return FakeReply::envelope(
        json{{"id", id}, {"status", "pending"}, {"created_at", "2026-01-02T03:04:05Z"}});
}

// Asks for visibility relative to the page, so a tile counts as hidden only when it or a parent
// below the page was hidden, whatever the state of the window. Questions come back in tile order.
QStringList shownQuestions(HelpFeedbackPage *page)
{
    QStringList shown;
    for (HelpFaqTile *tile : page->faqTiles()) {
        if (tile->isVisibleTo(page))
            shown << tile->entry().question;
    }
    return shown;
}

QStringList evidenceNames(HelpFeedbackPage *page)
{
    QStringList names;
    for (const FeedbackEvidence &shot : page->evidence())
        names << shot.fileName;
    return names;
}

// The two endpoints answer with different ticket numbers, 12 for plain feedback and 13 with
// diagnostics, so the number in the success toast also tells which of them was used.
class HelpFeedbackPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These are standing answers. A test that needs a failure first puts it in front with
        // enqueue(), and once the queue is used up the page gets these again.
        screen.server.on("POST", kFeedback, ticket(12));
        screen.server.on("POST", kFeedbackWithDiagnostics, ticket(13));
    }

    // Submits and waits until the page is done with it.
    void submit(HelpFeedbackPage *page)
    {
        clickSubmit(page);
        // A failed ASSERT leaves only this helper, not the calling test, so the checks after
        // submit() still run and may fail as a consequence.
        ASSERT_TRUE(screen.waitUntil([&] { return !page->isSubmitting(); }));
        screen.settle();
    }
    // Set up the picker before calling this, with queued answers or a coming failure. It waits for
    // the pick to end, so a test that holds the picker open has to click the add button itself.
    void pick(HelpFeedbackPage *page)
    {
        QTest::mouseClick(page->evidenceStrip()->addButton(), Qt::LeftButton);
        ASSERT_TRUE(screen.waitUntil([&] { return !page->isPicking(); }));
    }
    // Counts plain submissions only; those with diagnostics go to the other endpoint and are not
    // included.
    int requests() { return screen.server.count("POST", kFeedback); }

    HelpFeedbackScreen screen;
};

TEST_F(HelpFeedbackPageTest, TheQuestionsAreSearchedInQuestionAndAnswer)
{
    HelpFeedbackPage *page = screen.open();
    ASSERT_TRUE(page);
    // Taken before any search, so the index lists in the table below refer to the full, unfiltered
    // order.
    const QStringList all = [&] {
        QStringList questions;
        for (HelpFaqTile *tile : page->faqTiles())
            questions << tile->entry().question;
        return questions;
    }();
    ASSERT_EQ(all.size(), 5);
    struct Case
    {
        const char *search;
        QList<int> shown;
    };
    // Matching ignores case and the blanks around the search text: "  up主 " finds the same two
    // questions as "UP主". An empty search shows all five, and one without a match shows the notice
    // instead.
    const Case cases[] = {
        {"", {0, 1, 2, 3, 4}}, {"UP主", {0, 1}}, {"  up主 ", {0, 1}},
        {"举报", {3}},         {"头像", {2}},    {"FEEDBACK@sorvane.example", {4}},
        {"没有这个问题", {}},
    };
    auto *list = page->findChild<MineSectionCard *>(QStringLiteral("help-faq-list"));
    ASSERT_TRUE(list);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        page->searchField()->setText(QString::fromUtf8(c.search));
        QStringList expected;
        for (int i : c.shown)
            expected << all[i];
        EXPECT_EQ(shownQuestions(page), expected);
        EXPECT_EQ(page->noFaqMatch()->isVisibleTo(page), c.shown.isEmpty());
        EXPECT_EQ(page->noFaqMatch()->text(), QStringLiteral("没有找到相关问题"));
        // Hidden tiles must not leave their dividers behind. Two shown tiles need one divider, one
        // needs none, and the max() keeps an empty result at 0 instead of -1.
        int dividers = 0;
        for (MineCardDivider *divider : list->findChildren<MineCardDivider *>())
            dividers += divider->isVisibleTo(page) ? 1 : 0;
        EXPECT_EQ(dividers, std::max(0, int(c.shown.size()) - 1)) << "only between shown tiles";
    }

    // The clear button shows while there is text and brings every question back.
    auto *clear =
        page->searchField()->findChild<QAction *>(QStringLiteral("help-faq-search-clear"));
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->isVisible());
    clear->trigger();
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(shownQuestions(page), all);
}

TEST_F(HelpFeedbackPageTest, ATileOpensByClickOrByItsAccessibleAction)
{
    HelpFeedbackPage *page = screen.open();
    // value() gives a null pointer when there are fewer than five tiles, which the ASSERT then
    // reports instead of an index out of range.
    HelpFaqTile *fifth = page->faqTiles().value(4);
    ASSERT_TRUE(fifth);
    EXPECT_FALSE(fifth->answer()->isVisibleTo(page));
    // The interface is fetched once and its state read again after each change, so the test also
    // shows that assistive tools see the tile's current state and not the one at lookup.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(fifth->header());
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("账号被封禁怎么办？"));
    EXPECT_TRUE(iface->state().expandable);
    EXPECT_FALSE(iface->state().expanded);

    QTest::mouseClick(fifth->header(), Qt::LeftButton);
    EXPECT_TRUE(fifth->answer()->isVisibleTo(page));
    EXPECT_TRUE(iface->state().expanded);
    EXPECT_TRUE(fifth->answer()->text().contains(QStringLiteral("feedback@sorvane.example 申诉")));

    ASSERT_TRUE(iface->actionInterface());
    // The same press that opened the tile closes it again, this time through the accessible
    // action, so both ways in must end in the same toggle.
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(fifth->answer()->isVisibleTo(page));
    EXPECT_FALSE(iface->state().expanded);
}

// The description counts without its surrounding blanks; the whole text,
// diagnostics included, is at most 2000 characters.
TEST_F(HelpFeedbackPageTest, TheTextMustBeLongEnoughAndTheWholeShortEnough)
{
    struct Case
    {
        const char *what;
        // A function and not a string, because the length of the diagnostics is known only once
        // the page is open.
        std::function<QString(int diagnostics)> description;
        bool withDiagnostics;
        QString sentTo; // empty: refused
    };
    // "\n\n诊断信息：\n" joins the diagnostics: 8 characters.
    const auto total = [](int length) {
        return
            [length](int diagnostics) { return QString(length - 8 - diagnostics, QChar(u'好')); };
    };
    const auto text = [](const char *t) { return [t](int) { return QString::fromUtf8(t); }; };
    // The limits are tried on both sides: nine characters against ten, 2001 against 2000. The last
    // row sends the very description that was refused with diagnostics, now without them, to show
    // that the attached report counts towards the limit.
    const Case cases[] = {
        {"nine characters", text("一二三四五六七八九"), false, {}},
        {"nine once trimmed", text("  一二三四五六七八九 \n"), false, {}},
        {"ten characters", text("一二三四五六七八九十"), false, kFeedback},
        {"2001 with diagnostics", total(2001), true, {}},
        {"2000 with diagnostics", total(2000), true, kFeedbackWithDiagnostics},
        {"the same without diagnostics", total(2001), false, kFeedback},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HelpFeedbackPage *page = screen.open();
        // The diagnostics must be there already, as their size goes into the description below.
        ASSERT_TRUE(page && page->diagnostics());
        if (c.withDiagnostics) {
            page->diagnosticsPanel()->includeBox()->click();
            ASSERT_TRUE(page->diagnosticsIncluded());
        }
        const QString description = c.description(int(page->diagnostics()->size()));
        page->descriptionField()->setPlainText(description);
        // Counts requests to every path, so a refused text is shown to reach neither endpoint. It
        // is read after the page has opened, which keeps requests made on opening out of the
        // difference.
        const int before = screen.server.requests().size();
        submit(page);
        if (c.sentTo.isEmpty()) {
            EXPECT_EQ(screen.toast(), kTooShortOrLong);
            EXPECT_EQ(screen.server.requests().size(), before);
            EXPECT_EQ(page->descriptionField()->toPlainText(), description) << "kept";
        } else {
            ASSERT_EQ(screen.server.requests().size(), before + 1);
            const RecordedRequest sent = screen.server.requests().last();
            EXPECT_EQ(sent.path, c.sentTo);
            // With diagnostics the feedback sits under "request", next to a "consent" object;
            // without them it is the body itself.
            const json request = c.withDiagnostics ? sent.jsonBody()["request"] : sent.jsonBody();
            // Converted back to a QString before counting: the body is UTF-8, where one 好 takes
            // three bytes, while the limit is counted in QString characters.
            EXPECT_EQ(QString::fromStdString(request["content"]).size(),
                      c.withDiagnostics ? 2000 : description.trimmed().size());
            EXPECT_TRUE(screen.toast().startsWith(QStringLiteral("反馈已提交，工单编号：")));
            EXPECT_TRUE(page->descriptionField()->toPlainText().isEmpty());
        }
    }
}

TEST_F(HelpFeedbackPageTest, AContactPhoneIsOptionalButMustBeAMainlandMobile)
{
    struct Case
    {
        const char *what;
        const char *typed;
        // Three outcomes share this field: nullopt means refused, an empty string means sent
        // without a number, and anything else is the exact number expected in the body.
        std::optional<std::string> sent; // the number sent; nothing when refused
        bool contactFields;
    };
    // In the last row the letters drop out and leave the twelve digits 138001380001; the field
    // takes the first eleven, 13800138000, which is a valid number.
    const Case cases[] = {
        {"empty", "", std::string(), false},
        {"ten digits", "1380013800", std::nullopt, false},
        {"eleven digits", "13800138000", std::string("13800138000"), true},
        {"not a mobile prefix", "12800138000", std::nullopt, false},
        {"letters and a twelfth digit are not taken", "138a0013x80001", std::string("13800138000"),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HelpFeedbackPage *page = screen.open();
        page->descriptionField()->setPlainText(kDescription);
        page->phoneField()->setFocus();
        // Typed key by key, because the last row is about characters the field does not take while
        // someone is typing.
        QTest::keyClicks(page->phoneField(), QString::fromUtf8(c.typed));
        const int before = requests();
        submit(page);
        if (!c.sent) {
            EXPECT_EQ(screen.toast(), QStringLiteral("请输入有效的 11 位中国大陆手机号"));
            EXPECT_EQ(requests(), before);
            continue;
        }
        ASSERT_EQ(requests(), before + 1);
        const json body = screen.server.requestsTo("POST", kFeedback).last().jsonBody();
        // Without a number both contact fields are left out of the body, rather than sent empty.
        // With one, the country code goes along.
        EXPECT_EQ(body.contains("contact_phone"), c.contactFields);
        EXPECT_EQ(body.contains("contact_phone_country_code"), c.contactFields);
        if (c.contactFields) {
            EXPECT_EQ(body["contact_phone"], *c.sent);
            EXPECT_EQ(body["contact_phone_country_code"], "+86");
        }
        EXPECT_TRUE(page->phoneField()->text().isEmpty()) << "cleared after success";
    }
}

// A failed submission keeps the form, the uploaded screenshot and the key;
// any edit makes a new key.
TEST_F(HelpFeedbackPageTest, ARetryReusesTheKeyAndTheUploadUntilTheFormChanges)
{
    HelpFeedbackPage *page = screen.open();
    screen.picker->answers.enqueue({ScriptedImagePicker::png(QStringLiteral("shot.png"))});
    pick(page);
    page->descriptionField()->setPlainText(kDescription);
    // Read only after the screenshot and the description are in place, since adding either one
    // changes the key.
    const QString key = page->idempotencyKey();

    // The first attempt gets a 503 and the second a well-formed envelope whose id is 0. Both
    // queued answers are then used up, so the third attempt reaches the fixture's ticket 12.
    screen.server.enqueue("POST", kFeedback, FakeReply::raw(503));
    submit(page);
    EXPECT_FALSE(screen.toast().isEmpty());
    EXPECT_FALSE(screen.toast().startsWith(QStringLiteral("反馈已提交")));
    screen.server.enqueue(
        "POST", kFeedback,
        FakeReply::envelope(
            json{{"id", 0}, {"status", "pending"}, {"created_at", "2026-01-02T03:04:05Z"}}));
    submit(page);
    EXPECT_EQ(screen.toast(), QStringLiteral("提交失败，请稍后重试")) << "an incomplete answer";
    ASSERT_EQ(requests(), 2);
    // The same key on both attempts lets a server recognise the second as a repeat of the first,
    // in case the first was stored but its answer was lost.
    for (const RecordedRequest &sent : screen.server.requestsTo("POST", kFeedback))
        EXPECT_EQ(sent.header("idempotency-key"), key.toUtf8());
    EXPECT_EQ(screen.uploads, 1) << "the screenshot is uploaded once";
    EXPECT_EQ(page->descriptionField()->toPlainText(), kDescription);
    EXPECT_EQ(page->idempotencyKey(), key);

    // The edit alone renews the key, before anything is submitted: the changed text is a different
    // feedback and must not pass for a repeat of the earlier one.
    page->descriptionField()->appendPlainText(QStringLiteral("补充：重启后也一样"));
    EXPECT_NE(page->idempotencyKey(), key);
    submit(page);
    ASSERT_EQ(requests(), 3);
    const RecordedRequest last = screen.server.requestsTo("POST", kFeedback).last();
    EXPECT_NE(last.header("idempotency-key"), key.toUtf8());
    // The upload outlives the new key. The third request still names the one asset, and the upload
    // count stays at 1.
    EXPECT_EQ(last.jsonBody()["evidence_asset_ids"].size(), 1u);
    EXPECT_EQ(screen.uploads, 1);
    EXPECT_EQ(screen.toast(), QStringLiteral("反馈已提交，工单编号：12"));
    EXPECT_TRUE(page->evidence().isEmpty());
    EXPECT_EQ(page->evidenceStrip()->imageCount(), 0);
}

TEST_F(HelpFeedbackPageTest, TheDescriptionIsSavedAndRestoredForThisAccount)
{
    HelpFeedbackPage *page = screen.open();
    const QString key = QStringLiteral("feedback.textDraft.v1.prod.42");
    // Environment and account are both part of the key, so a draft saved by one account is not
    // offered to another.
    EXPECT_EQ(page->draftKey(), key);
    const QString draft = QStringLiteral("这是一段先保存起来的草稿文字");
    page->descriptionField()->setPlainText(draft);
    page->phoneField()->setText(QStringLiteral("13800138000"));
    QTest::mouseClick(page->diagnosticsPanel()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitUntil([&] { return !screen.toast().isEmpty(); }));
    EXPECT_EQ(screen.toast(), QStringLiteral("文字草稿已保存，手机号和截图不会保存"));
    // The stored value equals the bare description although a phone number was filled in too,
    // which is what the toast promises.
    EXPECT_EQ(screen.engine.preferences().value(key), QVariant(draft));

    struct Case
    {
        const char *what;
        QString field;
        QString toast;
        QString fieldAfter;
    };
    // Restoring never overwrites: even a single blank counts as content. The empty field comes
    // last because that row fills the field with the draft, which the submission further down
    // relies on.
    const Case cases[] = {
        {"a field holding a blank", QStringLiteral(" "),
         QStringLiteral("请先清空当前内容再恢复草稿"), QStringLiteral(" ")},
        {"a field holding text", QStringLiteral("别的内容"),
         QStringLiteral("请先清空当前内容再恢复草稿"), QStringLiteral("别的内容")},
        {"an empty field", QString(), QString(), draft},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        page->descriptionField()->setPlainText(c.field);
        // Read after setPlainText(), which is itself an edit and renews the key. What is compared
        // below is the effect of the restore alone.
        const QString keyBefore = page->idempotencyKey();
        // Lets the toast of the step before run out, so that an empty toast after the click means
        // this restore raised none.
        screen.outlastToast();
        QTest::mouseClick(page->diagnosticsPanel()->restoreButton(), Qt::LeftButton);
        screen.settle();
        EXPECT_EQ(screen.toast(), c.toast);
        EXPECT_EQ(page->descriptionField()->toPlainText(), c.fieldAfter);
        // An empty expected toast marks the row where the restore succeeds. The key must change
        // there and stay as it was in the rows that are refused.
        EXPECT_EQ(page->idempotencyKey() != keyBefore, c.toast.isEmpty())
            << "a restore is a change";
    }

    screen.engine.preferences().failNextWrite();
    QTest::mouseClick(page->diagnosticsPanel()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitUntil(
        [&] { return screen.toast() == QStringLiteral("草稿保存失败，请复制反馈内容"); }));

    // A successful submission forgets the saved text.
    submit(page);
    // Waited for separately, because submit() only waits until the page has stopped submitting.
    ASSERT_TRUE(screen.waitUntil([&] { return !screen.engine.preferences().contains(key); }));
    QTest::mouseClick(page->diagnosticsPanel()->restoreButton(), Qt::LeftButton);
    screen.settle();
    EXPECT_EQ(screen.toast(), QStringLiteral("没有已保存的草稿"));
}

// Without an account the form still works as a place to write: drafts go under the guest key and
// the text can be copied, while a submit only points to the mail address and leaves the text where
// it is.
TEST(HelpFeedbackSignedOut, SavesRestoresAndCopiesButDoesNotSubmit)
{
    HelpFeedbackScreen::Options options;
    options.signedIn = false;
    HelpFeedbackScreen screen(options);
    HelpFeedbackPage *page = screen.open();
    ASSERT_TRUE(page);
    QLabel *note = page->diagnosticsPanel()->signedOutNote();
    EXPECT_TRUE(note->isVisibleTo(page));
    EXPECT_EQ(note->text(),
              QStringLiteral("未登录可保存草稿或复制内容，发送至 feedback@sorvane.example；"
                             "截图请自行添加为邮件附件。"));

    // The outer blanks tell the two paths apart: the draft is saved and restored exactly as typed,
    // while the clipboard gets the trimmed submission text.
    const QString text = QStringLiteral("  登录页一直提示网络异常，无法登录  ");
    page->descriptionField()->setPlainText(text);
    page->saveDraft();
    ASSERT_TRUE(screen.waitUntil([&] { return !screen.toast().isEmpty(); }));
    EXPECT_EQ(screen.engine.preferences().value(QStringLiteral("feedback.textDraft.v1.prod.guest")),
              QVariant(text));
    // Needed before the restore, which refuses a field that is not empty.
    page->descriptionField()->clear();
    page->restoreDraft();
    screen.settle();
    EXPECT_EQ(page->descriptionField()->toPlainText(), text);

    page->copyFeedback();
    screen.settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text.trimmed());
    EXPECT_EQ(screen.toast(), QStringLiteral("已复制，可发送至 feedback@sorvane.example"));

    clickSubmit(page);
    screen.settle();
    EXPECT_EQ(screen.toast(),
              QStringLiteral("未登录时请复制反馈内容，发送至 feedback@sorvane.example"));
    // Nothing at all was requested, not even the moderation capability that a signed-in page
    // reads.
    EXPECT_TRUE(screen.server.requests().isEmpty());
    EXPECT_EQ(page->descriptionField()->toPlainText(), text);
}

TEST_F(HelpFeedbackPageTest, TheFormBelongsToTheSessionItWasOpenedUnder)
{
    // Ended before submitting: nothing is sent, saved or copied.
    HelpFeedbackPage *page = screen.open();
    page->descriptionField()->setPlainText(kDescription);
    screen.endSession();
    // The casts give the list a single element type; buttons of different classes would otherwise
    // not form one initializer list.
    for (QAbstractButton *action :
         {static_cast<QAbstractButton *>(page->submitButton()),
          static_cast<QAbstractButton *>(page->diagnosticsPanel()->saveButton()),
          static_cast<QAbstractButton *>(page->diagnosticsPanel()->copyButton())}) {
        SCOPED_TRACE(action->text().toStdString());
        // All three buttons raise the same toast, so the earlier one has to be gone before the
        // next click, or it would pass for the new one.
        screen.outlastToast();
        QTest::mouseClick(action, Qt::LeftButton);
        screen.settle();
        EXPECT_EQ(screen.toast(), kAccountChanged);
    }
    // Only the page's read of the moderation capability went out.
    for (const RecordedRequest &sent : screen.server.requests()) {
        EXPECT_EQ(sent.path, QStringLiteral("/api/v1/me/moderation-capabilities"));
    }
    EXPECT_FALSE(screen.engine.preferences().contains(page->draftKey()));
}

TEST(HelpFeedbackSessionChange, AnAnswerForAnEndedSessionLeavesTheFormAlone)
{
    HelpFeedbackScreen screen;
    HelpFeedbackPage *page = screen.open();
    // Replaces the standing answer by one that is held back, so the session can end while the
    // request is still under way.
    screen.server.on("POST", kFeedback, FakeReply::held());
    page->descriptionField()->setPlainText(kDescription);
    clickSubmit(page);
    ASSERT_TRUE(screen.waitUntil([&] { return screen.server.heldCount() == 1; }));
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("提交中…"));
    EXPECT_FALSE(page->submitButton()->isEnabled());
    // The order is the point: the session ends first and the successful answer arrives afterwards.
    // The page must then drop the success without clearing the text, and still bring the submit
    // button back.
    screen.endSession();
    ASSERT_TRUE(screen.server.release(ticket(12)));
    ASSERT_TRUE(screen.waitUntil([&] { return !page->isSubmitting(); }));
    screen.settle();
    EXPECT_FALSE(screen.toast().startsWith(QStringLiteral("反馈已提交")));
    EXPECT_EQ(page->descriptionField()->toPlainText(), kDescription);
    EXPECT_EQ(page->submitButton()->text(), QStringLiteral("提交反馈"));
}

TEST(HelpFeedbackSessionChange, NoScreenshotIsUploadedForAnEndedSession)
{
    HelpFeedbackScreen screen;
    HelpFeedbackPage *page = screen.open();
    screen.picker->answers.enqueue({ScriptedImagePicker::png(QStringLiteral("a.png")),
                                    ScriptedImagePicker::png(QStringLiteral("b.png"))});
    QTest::mouseClick(page->evidenceStrip()->addButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitUntil([&] { return page->evidence().size() == 2; }));
    page->descriptionField()->setPlainText(kDescription);
    // Only the first upload is held. Its later answer is a success, so the ended session is the
    // one thing left that can stop the second upload and the feedback itself.
    screen.server.enqueue("POST", kMedia, FakeReply::held());
    clickSubmit(page);
    ASSERT_TRUE(screen.waitUntil([&] { return screen.server.heldCount() == 1; }));
    screen.endSession();
    ASSERT_TRUE(screen.server.release(FakeReply::envelope(
        json{{"url", "http://127.0.0.1/x"}, {"asset_id", std::string(32, 'a')}})));
    ASSERT_TRUE(screen.waitUntil([&] { return !page->isSubmitting(); }));
    // Screenshots go up one after another, and the session is checked between them. The feedback
    // request would follow the uploads, so it is not sent either.
    EXPECT_EQ(screen.server.count("POST", kMedia), 1) << "the second is not started";
    EXPECT_EQ(screen.server.count("POST", kFeedback), 0);
}

TEST_F(HelpFeedbackPageTest, ScreenshotsAreCheckedByNameAndSizeAndAtMostThree)
{
    HelpFeedbackPage *page = screen.open();
    const QString start = page->idempotencyKey();
    struct Case
    {
        const char *what;
        QList<PickedImage> picked;
        QString toast;
        QStringList names;
    };
    // The limit is 5 * 1024 * 1024 = 5242880 bytes. This image has one byte more; the next is
    // padded to exactly the limit, with the filler after the image data so that its beginning
    // stays intact.
    PickedImage big = ScriptedImagePicker::png(QStringLiteral("big.jpg"));
    big.bytes = QByteArray(5242881, 'x');
    PickedImage limit = ScriptedImagePicker::png(QStringLiteral("limit.png"));
    limit.bytes.append(QByteArray(5242880 - limit.bytes.size(), '\0'));
    // The rows share one page. The first two add nothing, so the third still starts with room for
    // three: it takes the first three of four images and drops d.png without a toast.
    const Case cases[] = {
        {"a GIF",
         {ScriptedImagePicker::png(QStringLiteral("anim.gif"))},
         QStringLiteral("仅支持 JPEG、PNG 或 WebP 图片"),
         {}},
        {"one byte over 5 MB", {big}, QStringLiteral("单张图片不能超过 5MB"), {}},
        {"5 MB and more than fit",
         {limit, ScriptedImagePicker::png(QStringLiteral("b.WEBP")),
          ScriptedImagePicker::png(QStringLiteral("c.jpeg")),
          ScriptedImagePicker::png(QStringLiteral("d.png"))},
         QString(),
         {QStringLiteral("limit.png"), QStringLiteral("b.WEBP"), QStringLiteral("c.jpeg")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        screen.outlastToast();
        screen.picker->answers.enqueue(c.picked);
        pick(page);
        EXPECT_EQ(screen.toast(), c.toast);
        EXPECT_EQ(evidenceNames(page), c.names);
        // The key changes exactly when an image was added. Comparing with the key from the start
        // works because the refused picks leave it alone.
        EXPECT_EQ(page->idempotencyKey() == start, c.names.isEmpty()) << "an added one is a change";
    }
    // The page tells the picker how many images still fit. Refused images take no room, so the
    // third pick is again offered 3.
    EXPECT_EQ(screen.picker->limits, (QList<int>{3, 3, 3}));
    QStringList types;
    for (const FeedbackEvidence &shot : page->evidence())
        types << shot.mimeType;
    // All images come from the same png() helper, yet their types differ, because the type is
    // taken from the file name and not from the bytes.
    EXPECT_EQ(types, (QStringList{QStringLiteral("image/png"), QStringLiteral("image/webp"),
                                  QStringLiteral("image/jpeg")}));
    EXPECT_EQ(page->evidenceStrip()->imageCount(), 3);
    EXPECT_FALSE(page->evidenceStrip()->addButton()->isVisibleTo(page)) << "full";
    // The thumbnail may not be ready as soon as the image is listed, so it is waited for.
    ASSERT_TRUE(screen.waitUntil([&] { return !page->evidenceStrip()->thumbnail(1).isNull(); }));

    const QString full = page->idempotencyKey();
    QAbstractButton *remove = page->evidenceStrip()->removeButton(1);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("删除截图"));
    QTest::mouseClick(remove, Qt::LeftButton);
    // Removing the middle image closes the gap and keeps the order of the others. It also renews
    // the key and brings back the add button, which was hidden while the strip was full.
    EXPECT_EQ(evidenceNames(page),
              (QStringList{QStringLiteral("limit.png"), QStringLiteral("c.jpeg")}));
    EXPECT_NE(page->idempotencyKey(), full);
    EXPECT_TRUE(page->evidenceStrip()->addButton()->isVisibleTo(page));

    // A pick that fails says so; while one is open nothing is submitted.
    screen.picker->failuresToCome = 1;
    pick(page);
    EXPECT_EQ(screen.toast(), QStringLiteral("图片选择失败，请重试"));
    // Keeps the next pick open. The button is clicked directly because pick() would wait for an
    // end that comes only with release().
    screen.picker->hold = true;
    QTest::mouseClick(page->evidenceStrip()->addButton(), Qt::LeftButton);
    screen.settle();
    EXPECT_TRUE(page->isPicking());
    EXPECT_FALSE(page->submitButton()->isEnabled());
    EXPECT_FALSE(page->evidenceStrip()->addButton()->isEnabled());
    screen.picker->release();
    ASSERT_TRUE(screen.waitUntil([&] { return !page->isPicking(); }));
    EXPECT_TRUE(page->submitButton()->isEnabled());
    // Two images are left after the removal, so the failed pick and the held one were each offered
    // a single place. The failure did not use it up.
    EXPECT_EQ(screen.picker->limits.mid(3), (QList<int>{1, 1}));
}

TEST_F(HelpFeedbackPageTest, TheTypeComesFromTheChoiceSheet)
{
    HelpFeedbackPage *page = screen.open();
    EXPECT_EQ(page->typeRow()->accessibleName(), QStringLiteral("反馈类型：功能建议"));
    const QString key = page->idempotencyKey();
    QTest::mouseClick(page->typeRow(), Qt::LeftButton);
    screen.finishTransitions();
    // Searched from the window, as the sheet is opened over the page; the transitions have to be
    // finished first so that it is in place.
    auto *title = screen.window().findChild<QLabel *>(QStringLiteral("orvat-choice-sheet-title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("选择反馈类型"));
    QStringList labels;
    for (int i = 0; i < 4; ++i) {
        auto *row =
            screen.window().findChild<QAbstractButton *>(QStringLiteral("orvat-choice-%1").arg(i));
        ASSERT_TRUE(row);
        // What a screen reader hears: the name follows the row's shown text.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(iface);
        labels << iface->text(QAccessible::Name);
    }
    EXPECT_TRUE(labels.join(QLatin1Char(',')).contains(QStringLiteral("服务建议")));
    // Rows are numbered from 0, so this is the third choice, the service suggestion. The row's
    // accessible name, the key and the submitted "feedback_type" must all follow it.
    QTest::mouseClick(
        screen.window().findChild<QAbstractButton *>(QStringLiteral("orvat-choice-2")),
        Qt::LeftButton);
    screen.finishTransitions();
    EXPECT_EQ(page->feedbackType(), FeedbackType::serviceSuggestion);
    EXPECT_EQ(page->typeRow()->accessibleName(), QStringLiteral("反馈类型：服务建议"));
    EXPECT_NE(page->idempotencyKey(), key) << "another type is another feedback";

    page->descriptionField()->setPlainText(kDescription);
    submit(page);
    EXPECT_EQ(screen.server.requestsTo("POST", kFeedback).last().jsonBody()["feedback_type"],
              "service_suggestion");
}

// Ticking the box, by a click or by an assistive tool, goes through the
// consent step; the feedback then goes to the legal-bound endpoint.
TEST_F(HelpFeedbackPageTest, DiagnosticsAreAttachedOnlyWhileTheBoxIsTicked)
{
    HelpFeedbackPage *page = screen.open();
    QAbstractButton *box = page->diagnosticsPanel()->includeBox();
    EXPECT_TRUE(page->diagnosticsPanel()->report()->isVisibleTo(page));
    // The panel shows exactly the text that would be attached, so users can read what they agree
    // to before ticking the box.
    EXPECT_EQ(page->diagnosticsPanel()->report()->report(), *page->diagnostics());
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
    ASSERT_TRUE(iface && iface->actionInterface());
    EXPECT_EQ(iface->role(), QAccessible::CheckBox);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("附带上述诊断信息"));

    const QString key = page->idempotencyKey();
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // Ticking passes through the consent step, so the result is read only after the screen has
    // settled. Unticking below needs no such wait.
    screen.settle();
    EXPECT_TRUE(page->diagnosticsIncluded());
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(iface->state().checked);
    EXPECT_NE(page->idempotencyKey(), key);
    EXPECT_TRUE(
        page->submissionText().endsWith(QStringLiteral("\n\n诊断信息：\n") + *page->diagnostics()));

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(page->diagnosticsIncluded());
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(page->submissionText().contains(QStringLiteral("诊断信息：")));

    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    page->descriptionField()->setPlainText(kDescription);
    submit(page);
    ASSERT_EQ(screen.server.count("POST", kFeedbackWithDiagnostics), 1);
    const RecordedRequest sent = screen.server.requestsTo("POST", kFeedbackWithDiagnostics).last();
    const json consent = sent.jsonBody()["consent"];
    EXPECT_EQ(consent["purpose"], "diagnostic_feedback");
    // The consent carries the idempotency key as its event id, which ties it to this one
    // submission: a retry repeats both, and an edit renews both.
    EXPECT_EQ(consent["event_id"], sent.header("idempotency-key")->toStdString());
    EXPECT_EQ(consent["accepted"], true);
    EXPECT_TRUE(consent["legal_proof"].is_object());
    EXPECT_EQ(screen.toast(), QStringLiteral("反馈已提交，工单编号：13"));
}

TEST(HelpFeedbackReports, MyReportsShowsOnlyWithModeration)
{
    struct Case
    {
        const char *what;
        AsyncValue<bool> value;
        bool moderation;
    };
    // While the capability is still loading the action stays hidden, just as when the answer is
    // no.
    const Case cases[] = {
        {"loading", AsyncValue<bool>::loading(), false},
        {"false", AsyncValue<bool>::data(false), false},
        {"true", AsyncValue<bool>::data(true), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const bool moderation = c.moderation;
        HelpFeedbackScreen::Options options;
        options.overrides.push_back(communityModerationEnabledProvider.overrideWithValue(c.value));
        // A new screen for each value, because the override is part of the options it is built
        // from.
        HelpFeedbackScreen screen(options);
        HelpFeedbackPage *page = screen.open();
        screen.settle();
        EXPECT_EQ(page->reportsAction()->isVisibleTo(page), moderation);
        if (!moderation)
            continue;
        QTest::mouseClick(page->reportsAction(), Qt::LeftButton);
        ASSERT_TRUE(screen.waitUntil(
            [&] { return screen.router().location() == QStringLiteral("/mine/reports"); }));
    }
}

TEST(HelpFeedbackOpening, TheSignInLinkOpensThePageWithItsDiagnostics)
{
    HelpFeedbackScreen::Options options;
    options.signedIn = false;
    HelpFeedbackScreen screen(options);
    screen.router().go(QStringLiteral("/login"));
    screen.settle();
    auto *login = qobject_cast<LoginPage *>(screen.topRoutePage());
    ASSERT_TRUE(login);
    login->openFeedback();
    ASSERT_TRUE(screen.waitUntil([&] { return screen.shownPage() != nullptr; }));
    screen.finishTransitions();
    HelpFeedbackPage *page = screen.shownPage();
    // The router still has the sign-in page on top, so the feedback page is found through
    // shownPage() and not through the route.
    EXPECT_EQ(screen.topRoutePage(), login) << "a plain page over the sign-in page";
    EXPECT_EQ(page->feedbackType(), FeedbackType::featureSuggestion);
    auto *prepared =
        page->findChild<DiagnosticsReportText *>(QStringLiteral("help-feedback-prepared"));
    ASSERT_TRUE(prepared);
    // The report handed over by the sign-in page is shown on its own and mentions where it came
    // from. It then leads the submission text, with a blank line before the description.
    EXPECT_TRUE(prepared->report().contains(QStringLiteral("login")));
    page->descriptionField()->setPlainText(kDescription);
    EXPECT_TRUE(page->submissionText().startsWith(prepared->report() + QStringLiteral("\n\n")));

    QTest::mouseClick(page->scaffold()->appBar()->backButton(), Qt::LeftButton);
    screen.finishTransitions();
    ASSERT_TRUE(screen.waitUntil([&] { return screen.shownPage() == nullptr; }));
    EXPECT_EQ(screen.topRoutePage(), login);
}

TEST(HelpFeedbackSnapshots, ThePageRendersAtScaleOneAndTwo)
{
    // Both account states at a wide and a narrow size give four screens. The name keeps them
    // apart, for example "help_feedback_signed_in_1280x820", with "_content" added for the
    // scrolled part.
    for (const bool signedIn : {true, false}) {
        for (const QSize size : {QSize(1280, 820), QSize(390, 760)}) {
            HelpFeedbackScreen::Options options;
            options.signedIn = signedIn;
            options.size = size;
            HelpFeedbackScreen screen(options);
            HelpFeedbackPage *page = screen.open();
            ASSERT_TRUE(page);
            page->faqTiles().value(0)->setExpanded(true);
            // Only the signed-in form is filled in, with diagnostics, two screenshots of different
            // proportions, a text and a number; the signed-out one is rendered empty.
            if (signedIn) {
                page->diagnosticsPanel()->includeBox()->click();
                screen.picker->answers.enqueue(
                    {ScriptedImagePicker::png(QStringLiteral("a.png"), {300, 200}),
                     ScriptedImagePicker::png(QStringLiteral("b.png"), {120, 260})});
                QTest::mouseClick(page->evidenceStrip()->addButton(), Qt::LeftButton);
                // Waits for the second and last thumbnail, so that the picture is not taken before
                // the strip has its images.
                ASSERT_TRUE(screen.waitUntil(
                    [&] { return !page->evidenceStrip()->thumbnail(1).isNull(); }));
                page->descriptionField()->setPlainText(kDescription);
                page->phoneField()->setText(QStringLiteral("13800138000"));
            }
            screen.settle();
            const QString name = QStringLiteral("help_feedback_%1_%2x%3")
                                     .arg(signedIn ? "signed_in" : "signed_out")
                                     .arg(size.width())
                                     .arg(size.height());
            saveSnapshots(screen.window(), name);
            // The whole scrolled content, too.
            auto *content = page->findChild<QWidget *>(QStringLiteral("help-feedback-content"));
            ASSERT_TRUE(content);
            saveSnapshots(*content, name + QStringLiteral("_content"));
        }
    }
}

} // namespace
