/*
 * Covers three helpers around IM calls: sorting SDK error codes into kinds of failure, preparing a
 * group creation request, and routing upload progress to its listener. A send error passes through
 * a classifier that turns refusal codes into their own exception type and leaves the rest alone.
 * For uploads, a ticket opened on the registry decides how long updates are delivered.
 */
#include "app/models/im/im_client_exception.h"
#include "app/models/im/im_group_creation.h"
#include "app/models/im/im_media_upload_registry.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(ImFailureKindTest, SortsSdkCodesByWhatRecoveryCanDo)
{
    struct Case
    {
        int code;
        ImFailureKind kind;
    };
    // The codes are matched singly and not by range: 70002 lies between an expired credential and
    // a configuration error, yet counts as transient, like 0 and other unlisted codes.
    const Case cases[] = {
        {6014, ImFailureKind::credentialExpired},
        {6206, ImFailureKind::credentialExpired},
        {70001, ImFailureKind::credentialExpired},
        {70003, ImFailureKind::configuration},
        {70009, ImFailureKind::configuration},
        {70013, ImFailureKind::configuration},
        {70014, ImFailureKind::configuration},
        {70016, ImFailureKind::configuration},
        {70020, ImFailureKind::configuration},
        {70051, ImFailureKind::accountRejected},
        {70107, ImFailureKind::accountRejected},
        {6200, ImFailureKind::transient},
        {0, ImFailureKind::transient},
        {70002, ImFailureKind::transient},
    };
    for (const Case &c : cases)
        EXPECT_EQ(imFailureKindOfCode(c.code), c.kind) << c.code;
    EXPECT_EQ(imSdkErrorMessage(QStringLiteral("发送消息失败"), 6200),
              QStringLiteral("发送消息失败（错误码：6200）"));
}

TEST(ImFailureKindTest, RefusalCodesBecomeSendRejectionsKeepingEverything)
{
    for (const int code :
         {10007, 10010, 10017, 20003, 20006, 20007, 20009, 20010, 20011, 20012, 80001, 80002}) {
        // The kind is passed in explicitly so that the checks below can show it is carried over to
        // the new exception.
        const ImClientException error(QStringLiteral("x"), code, ImFailureKind::transient);
        try {
            // The classifier returns an exception pointer, so the type it chose shows only once it
            // is rethrown.
            std::rethrow_exception(classifyImSendError(error));
        } catch (const ImSendRejectedException &rejected) {
            EXPECT_EQ(rejected.code(), code);
            EXPECT_EQ(rejected.message(), QStringLiteral("x"));
            EXPECT_EQ(rejected.kind(), ImFailureKind::transient);
        } catch (...) {
            ADD_FAILURE() << code;
        }
    }
    // A code outside the refusal list and a missing code must both stay ordinary client errors.
    for (const std::optional<int> code : {std::optional<int>(6200), std::optional<int>()}) {
        try {
            std::rethrow_exception(
                classifyImSendError(ImClientException(QStringLiteral("y"), code)));
        } catch (const ImSendRejectedException &) {
            ADD_FAILURE();
        } catch (const ImClientException &error) {
            EXPECT_EQ(error.code(), code);
        }
    }
}

TEST(ImGroupCreationRequestTest, NormalisesMembersAndNeedsEveryId)
{
    ImGroupCreationRequest request{QStringLiteral(" g1 "),
                                   QStringLiteral("Work"),
                                   QStringLiteral("队"),
                                   {QStringLiteral(" a "), QString(), QStringLiteral("a"),
                                    QStringLiteral("b"), QStringLiteral("  ")},
                                   QStringLiteral(" c9 "),
                                   std::nullopt};
    EXPECT_TRUE(request.isUsable());
    // Names are trimmed before duplicates are removed, so " a " and "a" become one member; blanks
    // are dropped and the first-seen order stays.
    EXPECT_EQ(request.normalizedInitialMemberImUserIds(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The text is built from the trimmed creation id, c9 and not " c9 ".
    EXPECT_EQ(request.callbackIntroduction(), QStringLiteral("orvat:cg:c9"));
    request.creationId = QStringLiteral("  ");
    EXPECT_FALSE(request.isUsable());
}

TEST(ImMediaUploadRegistryTest, RoutesProgressByAnyIdUntilTheTicketCloses)
{
    ImMediaUploadRegistry registry;
    QList<ImMediaSendUpdate> updates;
    // The callback refers to the updates list, which is declared earlier and so outlives the
    // ticket.
    auto ticket =
        registry.begin({QStringLiteral("create-1"), QStringLiteral("local-1"), std::nullopt},
                       [&updates](const ImMediaSendUpdate &u) { updates.append(u); });
    // The upload is found by its local id, and this report also teaches the registry that msg-1
    // means the same upload.
    registry.report(QStringLiteral("local-1"), QStringLiteral("msg-1"), 40);
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0], (ImMediaSendUpdate{QStringLiteral("msg-1"), 40}));
    // Known now under the service's id too.
    registry.report(std::nullopt, QStringLiteral("msg-1"), 80);
    EXPECT_EQ(updates.last().progress, 80);
    ticket->bind(QStringLiteral("msg-1")); // already known: nothing
    EXPECT_EQ(updates.size(), 2);
    // An id that belongs to no open ticket is ignored without an error.
    registry.report(QStringLiteral("unknown"), std::nullopt, 10);
    EXPECT_EQ(updates.size(), 2);
    ticket->close();
    registry.report(QStringLiteral("local-1"), QStringLiteral("msg-1"), 100);
    // After closing, neither a report under known ids nor the binding of a new id reaches the
    // listener, so the count stays at 2.
    ticket->bind(QStringLiteral("msg-2"));
    EXPECT_EQ(updates.size(), 2);
}

} // namespace
