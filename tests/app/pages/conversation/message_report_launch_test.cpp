/*
 * Covers reporting a chat message, from the decision whether it may be reported to the request the
 * service receives. The first two tests call the plain functions: canReportMessage judges the
 * message, and messageReportSnapshot turns it into the trimmed, hashed evidence. The fixture tests
 * then run launchMessageReport on a real route page, fill in the form and read back the request
 * and the toast. The two functions can disagree: a file passes the first and gets no snapshot from
 * the second, and that is the case in which the user is told the type is unsupported.
 */
#include "app/components/report/report_form.h"
#include "app/pages/conversation/message_report_launch.h"
#include "tests/app/pages/report/report_screen.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const ImConversationKey kPrivate{ImConversationKind::c2c, QStringLiteral("u-2")};
const ImConversationKey kGroup{ImConversationKind::group, QStringLiteral("g-1")};

// The sender and the text are padded with spaces on purpose, so the snapshot checks also prove
// trimming: " u-2 " has to come out as "u-2". The fixed UTC time keeps the hashes and the sent_at
// value repeatable.
ImMessage received(const QString &id, ImMessageKind kind = ImMessageKind::text)
{
    ImMessage m;
    m.providerMessageId = id;
    m.senderImUserId = QStringLiteral(" u-2 ");
    m.kind = kind;
    m.text = QStringLiteral("  约吗 ");
    m.sentAt = QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6), Qt::UTC);
    return m;
}

// The text is set to a placeholder rather than left empty, so a missing displayText shows that it
// was left out for the kind of message, not for want of content.
ImMessage image(const QString &id, const QString &url)
{
    ImMessage m = received(id, ImMessageKind::image);
    m.text = QStringLiteral("[图片]");
    m.image = ImImageContent{url, std::nullopt, 100, 100};
    return m;
}

TEST(MessageReportLaunch, OnlySomeoneElsesOrdinaryShownMessageCanBeReported)
{
    struct Case
    {
        const char *what;
        ImConversationKey conversation;
        std::function<void(ImMessage &)> change;
        bool reportable;
    };
    // The unchanged text is reportable in the private chat but not in the group, where a sequence
    // is needed as well. An id of one space counts as no id.
    const Case cases[] = {
        {"a received text", kPrivate, [](ImMessage &) {}, true},
        {"a received file", kPrivate, [](ImMessage &m) { m.kind = ImMessageKind::file; }, true},
        {"an own message", kPrivate, [](ImMessage &m) { m.mine = true; }, false},
        {"no id", kPrivate, [](ImMessage &m) { m.providerMessageId = QStringLiteral(" "); }, false},
        {"no sender", kPrivate, [](ImMessage &m) { m.senderImUserId.clear(); }, false},
        {"a notice", kPrivate, [](ImMessage &m) { m.kind = ImMessageKind::system; }, false},
        {"recalled", kPrivate, [](ImMessage &m) { m.visibility = ImMessageVisibility::recalled; },
         false},
        {"a group message without sequence", kGroup, [](ImMessage &) {}, false},
        {"a group message with sequence", kGroup, [](ImMessage &m) { m.sequence = 8; }, true},
    };
    for (const Case &c : cases) {
        // A fresh message for each case keeps one change from leaking into the next.
        ImMessage m = received(QStringLiteral("m-1"));
        c.change(m);
        EXPECT_EQ(canReportMessage(c.conversation, m), c.reportable) << c.what;
    }
}

TEST(MessageReportLaunch, TheSnapshotDescribesTheMessageAndHashesItsContent)
{
    const auto text = messageReportSnapshot(kPrivate, received(QStringLiteral(" m-1 ")));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->providerMessageId, QStringLiteral("m-1"));
    EXPECT_EQ(text->conversationKey, QStringLiteral("c2c:u-2"));
    EXPECT_EQ(text->providerGroupId, std::nullopt);
    EXPECT_EQ(text->providerMessageSequence, std::nullopt);
    EXPECT_EQ(text->senderImUserId, QStringLiteral("u-2"));
    EXPECT_EQ(text->contentType, QStringLiteral("text"));
    EXPECT_EQ(text->displayText, QStringLiteral("约吗"));
    // The literal digest pins the exact input of the hash, so a change to the trimming, the order
    // of the fields or the separators fails here.
    EXPECT_EQ(text->contentHash,
              QStringLiteral("b4c75c10bffc250e06e084922dd5713265cfa443551b8bb96474e21b7cc9be5b"));

    ImMessage groupImage =
        image(QStringLiteral("m-3"), QStringLiteral(" https://img.example/p.png "));
    groupImage.sequence = 12;
    const auto secure = messageReportSnapshot(kGroup, groupImage);
    ASSERT_TRUE(secure);
    EXPECT_EQ(secure->conversationKey, QStringLiteral("group:g-1"));
    EXPECT_EQ(secure->providerGroupId, QStringLiteral("g-1"));
    EXPECT_EQ(secure->providerMessageSequence, 12);
    EXPECT_EQ(secure->displayText, std::nullopt) << "only texts carry their text";
    EXPECT_EQ(secure->imageUrl, QStringLiteral("https://img.example/p.png"));
    EXPECT_EQ(secure->contentHash,
              QStringLiteral("06061f61d76644dfb6738a90ebb8a7fdc7d4d14b5197a8aebe2314a58ee7ee5b"));

    // An http address, an upper-case HTTPS scheme and an empty address are all dropped, so the
    // three share one digest. The scheme check is therefore case-sensitive. The message id is part
    // of the hash too: m-3 with the same http address gives a different digest in the launch test
    // below.
    for (const QString &url : {QStringLiteral("http://img.example/p.png"),
                               QStringLiteral("HTTPS://img.example/p.png"), QString()}) {
        const auto plain = messageReportSnapshot(kPrivate, image(QStringLiteral("m-4"), url));
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->imageUrl, std::nullopt) << url.toStdString();
        EXPECT_FALSE(plain->toJson().contains("image_url"));
        EXPECT_EQ(
            plain->contentHash,
            QStringLiteral("99c5a9b42c6d62f7ae3522d79f963d1b61ee0f28ae0154ac09cb2c81551dfb8d"))
            << "an empty third line";
    }

    const auto voice =
        messageReportSnapshot(kPrivate, received(QStringLiteral("m-5"), ImMessageKind::voice));
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->contentType, QStringLiteral("audio"));
    EXPECT_EQ(voice->displayText, std::nullopt);
    EXPECT_EQ(voice->contentHash,
              QStringLiteral("62a26191bb094a722038b1a53971f942023af61ed1f0ccb1a6bc10e0237fe465"));

    // A file has no snapshot although canReportMessage accepts it, so callers have to handle the
    // empty result.
    EXPECT_EQ(messageReportSnapshot(kPrivate, received(QStringLiteral("m-6"), ImMessageKind::file)),
              std::nullopt);
}

class MessageReportLaunchTest : public ::testing::Test
{
protected:
    // Returns null when no report page opened. The transitions are finished first, so the result
    // does not depend on how far an animation has got.
    ReportTargetPage *launch(const ImConversationKey &conversation, ImMessage message)
    {
        launchMessageReport(screen.routePage(), conversation, makeImMessage(std::move(message)));
        screen.finishTransitions();
        return screen.reportPage();
    }

    ReportScreen screen;
};

TEST_F(MessageReportLaunchTest, AReportedMessageReachesTheServiceAndTheChatSaysSo)
{
    ImMessage m = image(QStringLiteral("m-3"), QStringLiteral("http://img.example/p.png"));
    ReportTargetPage *page = launch(kPrivate, m);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->target().title, QStringLiteral("举报消息"));
    EXPECT_EQ(page->target().targetType, QStringLiteral("im_message"));
    // The fifth reason is the one sent as "fraud" below, so reordering the reasons in the form
    // breaks this test.
    QTest::mouseClick(page->form()->reasonButtons().at(4), Qt::LeftButton);
    QTest::mouseClick(page->form()->submitButton(), Qt::LeftButton);
    // The page closes by itself once the report has gone through, so its disappearance marks the
    // end of the submission.
    ASSERT_TRUE(screen.waitUntil([&] { return screen.reportPage() == nullptr; }));
    screen.finishTransitions();

    ASSERT_EQ(screen.reports().size(), 1);
    const json body = screen.reports()[0].jsonBody();
    EXPECT_FALSE(body.contains("target_id"));
    EXPECT_EQ(body["target_type"], "im_message");
    EXPECT_EQ(body["reason_code"], "fraud");
    // The whole object is compared, so an extra key such as image_url or display_text fails as
    // surely as a wrong value.
    EXPECT_EQ(
        body["im_message_ref"],
        (json{{"provider_message_id", "m-3"},
              {"conversation_key", "c2c:u-2"},
              {"sender_im_user_id", "u-2"},
              {"content_type", "image"},
              {"content_hash", "233c3647789be45a299a949e376f6fbe2bc031e8bb2111ccf1f1a7d084775891"},
              {"sent_at", "2026-02-03T04:05:06.000Z"}}))
        << "no image_url for an address that is not https";
    EXPECT_EQ(screen.toast(), QStringLiteral("举报已提交，平台会尽快处理"));
}

TEST_F(MessageReportLaunchTest, WhatCannotBeReportedOpensNothing)
{
    EXPECT_EQ(launch(kPrivate, received(QStringLiteral("m-6"), ImMessageKind::file)), nullptr);
    EXPECT_EQ(screen.toast(), QStringLiteral("当前消息类型暂不支持举报"));

    // Moves the clock on until the toast of the file case has gone; otherwise the empty-toast
    // check at the end would see the old one.
    screen.clock->advance(std::chrono::seconds(4));
    screen.finishTransitions();
    ImMessage own = received(QStringLiteral("m-7"));
    own.mine = true;
    // An own message and a group message without sequence are refused silently, unlike the file
    // above, which gets a toast.
    EXPECT_EQ(launch(kPrivate, own), nullptr);
    EXPECT_EQ(launch(kGroup, received(QStringLiteral("m-8"))), nullptr) << "no sequence";
    EXPECT_TRUE(screen.toast().isEmpty());
}

TEST_F(MessageReportLaunchTest, LeavingTheReportPageSaysNothing)
{
    ReportTargetPage *page = launch(kPrivate, received(QStringLiteral("m-1")));
    ASSERT_TRUE(page);
    // Leaves without submitting, so neither the success toast nor a request may follow.
    page->leave();
    screen.finishTransitions();
    EXPECT_EQ(screen.reportPage(), nullptr);
    EXPECT_TRUE(screen.toast().isEmpty());
    EXPECT_TRUE(screen.reports().isEmpty());
}

} // namespace
