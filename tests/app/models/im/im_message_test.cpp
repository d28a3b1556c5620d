/*
 * Checks what messages and the small values attached to them work out about themselves:
 * conversation keys, whether a recall is offered, labels for recalls and group notices, image
 * addresses, reader names and reply references. The tests share no state; they build a value, vary
 * a field or two and compare the answer. Blank text comes up again and again, and it mostly has to
 * behave like missing text.
 */
#include "app/models/im/im_conversation_key.h"
#include "app/models/im/im_group_read_members.h"
#include "app/models/im/im_message.h"
#include "im_message_builders.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

TEST(ImConversationKey, ValueKeepsTheTargetAndValidityIgnoresBlanks)
{
    // The space inside the target is kept as it is. Only a target made of nothing but white space
    // makes a key invalid.
    EXPECT_EQ((ImConversationKey{ImConversationKind::group, QStringLiteral("g 1")}).value(),
              QStringLiteral("group:g 1"));
    EXPECT_TRUE((ImConversationKey{ImConversationKind::c2c, QStringLiteral("u1")}).isValid());
    EXPECT_FALSE((ImConversationKey{ImConversationKind::c2c, QStringLiteral(" \t")}).isValid());
}

TEST(ImMessageRecallOffer, OpenForTwoMinutesAndNotAfter)
{
    const qint64 sent = 1'000'000;
    // The message has to be marked as mine, since a message from others gets no offer whatever its
    // age.
    const auto own =
        imShared(imText(QStringLiteral("m1"), sent), [](ImMessage &m) { m.mine = true; });
    struct Case
    {
        qint64 nowMs;
        bool offered;
    };
    // The limit itself still counts: 120000 ms after sending the recall is offered, one
    // millisecond later it is not.
    const Case cases[] = {
        {sent, true},
        {sent + 120'000, true},
        {sent + 120'001, false},
        {sent - 60'000, true}, // sent "in the future": age 0
    };
    for (const Case &c : cases)
        EXPECT_EQ(own->canOfferRecall(QDateTime::fromMSecsSinceEpoch(c.nowMs, Qt::UTC)), c.offered)
            << c.nowMs - sent;
}

TEST(ImMessageRecallOffer, OnlyForOwnSentOrdinaryMessagesWithAnId)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
    // Each entry breaks one condition of a message that would otherwise be offered: it is mine,
    // has an id and is 0 ms old. A failure therefore points to a single condition.
    const std::function<void(ImMessage &)> spoilers[] = {
        [](ImMessage &m) { m.mine = false; },
        [](ImMessage &m) { m.delivery = ImMessageDeliveryState::sending; },
        [](ImMessage &m) { m.visibility = ImMessageVisibility::recalled; },
        [](ImMessage &m) { m.kind = ImMessageKind::system; },
        [](ImMessage &m) { m.kind = ImMessageKind::unsupported; },
        [](ImMessage &m) { m.providerMessageId = QStringLiteral("  "); },
    };
    for (const auto &spoil : spoilers) {
        const auto m = imShared(imText(QStringLiteral("m1"), 1000), [&](ImMessage &m) {
            // This has to come before spoil, or the first entry would be overwritten and the
            // message would be mine again.
            m.mine = true;
            spoil(m);
        });
        EXPECT_FALSE(m->canOfferRecall(now));
    }
}

TEST(ImMessage, RecalledLabelNamesWhoRecalled)
{
    // Builds a new message for each call, so no case affects the next. Its visibility is not set
    // to recalled, because the label depends only on who sent the message.
    const auto label = [](bool mine, std::optional<QString> name) {
        ImMessage m = imText(QStringLiteral("m"), 0);
        m.mine = mine;
        m.senderName = name;
        return m.recalledLabel();
    };
    // For an own message the name is not used, even when there is one.
    EXPECT_EQ(label(true, QStringLiteral("我")), QStringLiteral("你撤回了一条消息"));
    EXPECT_EQ(label(false, std::nullopt), QStringLiteral("对方撤回了一条消息"));
    // A blank name counts as missing and gives the general wording, while a real one is shown
    // without its outer spaces.
    EXPECT_EQ(label(false, QStringLiteral("  ")), QStringLiteral("对方撤回了一条消息"));
    EXPECT_EQ(label(false, QStringLiteral(" 小王 ")), QStringLiteral("小王 撤回了一条消息"));
}

TEST(ImGroupNotices, CaptureLabelsByType)
{
    ImGroupCaptureNotice notice{QStringLiteral("e1"), QStringLiteral("7"), QStringLiteral("小王"),
                                QStringLiteral("screenshot_possible")};
    EXPECT_EQ(notice.label(), QStringLiteral("小王 正在截屏"));
    // A name passed in replaces the one stored in the notice.
    EXPECT_EQ(notice.label(QStringLiteral("老王")), QStringLiteral("老王 正在截屏"));
    // Both types share one label, which speaks of recording instead of a screenshot.
    for (const char *type : {"recording_visible", "capture_visible"}) {
        notice.captureType = QString::fromLatin1(type);
        EXPECT_EQ(notice.label(), QStringLiteral("小王 正在录屏中"));
    }
}

TEST(ImGroupNotices, ManagementLabelsUseTheResolver)
{
    ImGroupManagementNotice notice;
    notice.actor = {QStringLiteral("1"), QStringLiteral("群主")};
    notice.targets = {{QStringLiteral("2"), QStringLiteral("甲")},
                      {QStringLiteral("3"), QStringLiteral("乙")}};
    // The resolver gets an id with its stored name and returns the name to show. Only id 3 has a
    // remark here, so the other names must come through unchanged.
    const auto remark = [](const QString &id, const QString &name) {
        return id == QLatin1String("3") ? QStringLiteral("备注乙") : name;
    };
    notice.action = QStringLiteral("admin");
    EXPECT_EQ(notice.label(remark), QStringLiteral("群主将甲、备注乙设为管理员"));
    notice.action = QStringLiteral("member");
    EXPECT_EQ(notice.label(remark), QStringLiteral("群主取消了甲、备注乙的管理员身份"));
    notice.action = QStringLiteral("transfer");
    // The transfer is checked with a single target, so the second one goes first.
    notice.targets.removeLast();
    EXPECT_EQ(notice.label(remark), QStringLiteral("群主将群主转让给了甲"));
}

TEST(ImContents, ImageUrlsFallBackToEachOther)
{
    ImImageContent image;
    EXPECT_EQ(image.displayUrl(), QString());
    // With no thumbnail the full address stands in for it, trimmed.
    image.url = QStringLiteral(" https://a/big ");
    EXPECT_EQ(image.displayUrl(), QStringLiteral("https://a/big"));
    image.thumbnailUrl = QStringLiteral("https://a/small");
    EXPECT_EQ(image.displayUrl(), QStringLiteral("https://a/small"));
    // With both addresses set the two methods part: displayUrl() takes the small image and
    // previewUrl() the full one.
    EXPECT_EQ(image.previewUrl(), QStringLiteral("https://a/big"));
}

TEST(ImGroupReadMember, ShowsTheFirstNonBlankName)
{
    // The second argument wins if it is not blank, then the fourth, and the user id is the last
    // resort. Names are trimmed, so the result here has no spaces around it.
    EXPECT_EQ(ImGroupReadMember::fromFields(QStringLiteral("u1"), QStringLiteral(" 甲 "),
                                            std::nullopt, QStringLiteral("卡"))
                  .displayName,
              QStringLiteral("甲"));
    const auto byCard = ImGroupReadMember::fromFields(QStringLiteral("u1"), QStringLiteral(" "),
                                                      std::nullopt, QStringLiteral("卡"));
    EXPECT_EQ(byCard.displayName, QStringLiteral("卡"));
    EXPECT_EQ(byCard.avatarUrl, QString());
    EXPECT_EQ(
        ImGroupReadMember::fromFields(QStringLiteral("u1"), std::nullopt, std::nullopt).displayName,
        QStringLiteral("u1"));
}

TEST(ImReplyReference, FromMessageTrimsIdAndPreview)
{
    ImMessage m = imText(QStringLiteral(" m1 "), 5000, QStringLiteral("  你好 "));
    m.sequence = 4;
    const auto reply = ImReplyReference::fromMessage(m);
    EXPECT_EQ(reply.providerMessageId, QStringLiteral("m1"));
    EXPECT_EQ(reply.preview, QStringLiteral("你好"));
    EXPECT_EQ(reply.sequence, 4);
    EXPECT_TRUE(reply.isUsable());
    // An id alone is not enough for a usable reference.
    EXPECT_FALSE((ImReplyReference{QStringLiteral("m1")}).isUsable());
}

} // namespace
