// Screen-capture reporting on the stand-in: the group's capture context, the
// reports, and the notice the service's own account posts into the group,
// read back through the client's notice decoding.
#include "app/models/chat_group/group_capture_context.h"
#include "app/services/im/payload/im_message_metadata_codec.h"
#include "imsdk/model/model_keys.h"
#include "imsdk/wire/im_wire.h"
#include "tests/standin/standin_im_device.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Fixture for capture reporting in the demo hike group. A test reads a member's context, builds a
// report from its ids, sends it, and then decodes what another member's device received.
class StandinChatGroupCapture : public StandinSocial
{
protected:
    // Looked up from the IM group id, so the paths below carry the service's own numeric id
    // without a test having to know it.
    qint64 hike() { return groupId(standin::kDemoHikeGroupId); }
    QString groupPath(const QString &rest)
    {
        return QStringLiteral("/api/v1/chat-groups/%1/%2").arg(hike()).arg(rest);
    }
    HttpResult control(const QByteArray &method, const QString &rest, const json &body)
    {
        // Control requests pass an empty phone, unlike the member requests, and address the same
        // group under the /control prefix.
        return call({}, {method,
                         QStringLiteral("/control/chat-groups/%1/%2").arg(hike()).arg(rest),
                         body,
                         {},
                         {},
                         {}});
    }
    GroupCaptureContext context(const QString &phone)
    {
        // The status is checked with EXPECT because an ASSERT cannot be used in a function that
        // returns a value. Parsing therefore goes on after a bad answer, and the printed body is
        // the place to look first.
        const HttpResult reply = get(phone, groupPath(QStringLiteral("capture-context")));
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return GroupCaptureContext::fromJson(reply.data());
    }
    json report(const GroupCaptureContext &context,
                const QString &type = QStringLiteral("screenshot"))
    {
        // Each call makes a new client_event_id, so sending one returned body twice is a resend,
        // while calling report() twice gives two separate events. The membership and binding ids
        // tie the report to the context it was built from.
        return {{"client_event_id", newKey().toStdString()},
                {"expected_membership_id", context.membershipId.toStdString()},
                {"expected_im_group_binding_id", context.imGroupBindingId.toStdString()},
                {"event_type", type.toStdString()},
                {"observed_at", "2026-12-15T03:00:00.000Z"},
                {"capture_cycle_id", nullptr},
                {"surface", "group_chat"},
                {"platform", "macos"},
                {"detector", "test"},
                {"protocol_version", 2}};
    }
    HttpResult send(const QString &phone, const json &body, std::optional<QString> key = {})
    {
        // The idempotency key has to equal the body's client_event_id or the service answers 400.
        // It is taken from the body by default; a test passes its own key to provoke that refusal.
        const QString idempotencyKey =
            key.value_or(QString::fromStdString(body["client_event_id"].get<std::string>()));
        return call(
            phone,
            {"POST", groupPath(QStringLiteral("capture-events")), body, idempotencyKey, {}, {}});
    }
    // The capture notices a device received, as the client reads them with `trust`.
    static QList<ImGroupCaptureNotice> notices(const StandinImDevice &device,
                                               const GroupCaptureContext &trust)
    {
        QList<ImGroupCaptureNotice> found;
        for (const Json &event : device.events(imwire::event::newMessage)) {
            const Json &message = event["message"];
            for (const Json &element : message[imkeys::message::elements]) {
                // Elements without a data payload hold nothing to decode, so they are passed over
                // before the key is read.
                if (!element.contains(imkeys::elem::data))
                    continue;
                // Group and sender come from the received message and the trust from the caller,
                // so a notice is accepted only when the two agree. An empty result means the
                // message is not a capture notice for this trust.
                const auto notice = ImMessageMetadataCodec::decodeTrustedCaptureNotice(
                    toQString(element[imkeys::elem::data].get<std::string>()), trust.trust(),
                    toQString(message[imkeys::message::groupId].get<std::string>()),
                    toQString(message[imkeys::message::sender].get<std::string>()));
                if (notice)
                    found.append(*notice);
            }
        }
        return found;
    }
};

TEST_F(StandinChatGroupCapture, MembersGetAnEnabledContextWithTheTrustedNoticeAccount)
{
    const GroupCaptureContext momo = context(kMomoPhone);
    EXPECT_TRUE(momo.enabled);
    EXPECT_TRUE(momo.isUsable());
    EXPECT_EQ(momo.chatGroupId, hike());
    EXPECT_EQ(momo.providerGroupId, standin::kDemoHikeGroupId);
    EXPECT_EQ(momo.trustedSenderAccounts.size(), 1);
    // Membership ids differ between members of one group; the stale-membership test relies on this
    // to build its mismatch.
    EXPECT_NE(context(kStarPhone).membershipId, momo.membershipId);
    EXPECT_EQ(get(kShopPhone, groupPath(QStringLiteral("capture-context"))).status, 403);
}

TEST_F(StandinChatGroupCapture, AnAcceptedReportPostsOneTrustedNoticeIntoTheGroup)
{
    // The device is logged in before the report goes out, so that the notice reaches it as a
    // new-message event.
    StandinImDevice star(server->imService(), imIdOf(kStarPhone));
    ASSERT_TRUE(star.loggedIn());
    const GroupCaptureContext momo = context(kMomoPhone);
    const json body = report(momo, QStringLiteral("recording_visible"));

    const HttpResult first = send(kMomoPhone, body);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    EXPECT_EQ(first.data()["status"], "accepted");
    EXPECT_EQ(first.data()["client_event_id"], body["client_event_id"]);
    // A resend after a lost answer is the same report.
    const HttpResult again = send(kMomoPhone, body);
    // The same event_id shows that the resend was matched to the first report. The single notice
    // counted below shows that it did not post a second time.
    EXPECT_EQ(again.data()["event_id"], first.data()["event_id"]);

    // Decoded with the receiver's own context, as each client would do, not with the reporter's.
    const auto received = notices(star, context(kStarPhone));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].actorUserId, QString::number(idOf(kMomoPhone)));
    EXPECT_EQ(received[0].captureType, QStringLiteral("recording_visible"));
    // The notice carries the event id given out by the service, not the client_event_id chosen by
    // the reporter.
    EXPECT_EQ(received[0].eventId.toStdString(), first.data()["event_id"].get<std::string>());
}

TEST_F(StandinChatGroupCapture, AReportForAnotherMembershipOrWithoutItsKeyIsRefused)
{
    const GroupCaptureContext momo = context(kMomoPhone);
    json stale = report(momo);
    // The id is a real membership of this group, but Star's, so Momo's report conflicts with its
    // sender and gets 409 instead of 400.
    stale["expected_membership_id"] = context(kStarPhone).membershipId.toStdString();
    EXPECT_EQ(send(kMomoPhone, stale).status, 409);
    EXPECT_EQ(send(kMomoPhone, report(momo), newKey()).status, 400) << "key and event differ";
    json badType = report(momo, QStringLiteral("photo"));
    EXPECT_EQ(send(kMomoPhone, badType).status, 400);
    // The ids in this body do not belong to the shop account either, yet the answer is 403 and not
    // 409: access to the group is decided before the membership ids are compared.
    EXPECT_EQ(send(kShopPhone, report(momo)).status, 403);
}

TEST_F(StandinChatGroupCapture, TheControlScriptsTheNextAnswersInOrder)
{
    const GroupCaptureContext momo = context(kMomoPhone);
    ASSERT_EQ(
        control("PUT", QStringLiteral("capture-event-outcomes"), {{"statuses", {409, 429}}}).status,
        200);
    // One body, and so one key, serves all three sends. A scripted refusal must not be stored as
    // the answer for that key, or the third send could not reach 200 once the two scripted
    // statuses are used up.
    const json body = report(momo);
    EXPECT_EQ(send(kMomoPhone, body).status, 409);
    EXPECT_EQ(send(kMomoPhone, body).status, 429);
    EXPECT_EQ(send(kMomoPhone, body).status, 200);
    // The control is selective about the statuses it will script: 500 is turned down with 400.
    EXPECT_EQ(
        control("PUT", QStringLiteral("capture-event-outcomes"), {{"statuses", {500}}}).status,
        400);
}

TEST_F(StandinChatGroupCapture, TheControlMakesTheNoticeAccountPostANotice)
{
    StandinImDevice star(server->imService(), imIdOf(kStarPhone));
    // The phone names the member shown as the actor, and no report is sent at all. With no type in
    // the body, the notice comes out as a screenshot.
    const HttpResult posted =
        control("POST", QStringLiteral("capture-notices"), {{"phone", kMaplePhone.toStdString()}});
    ASSERT_EQ(posted.status, 200) << posted.body.toStdString();

    const GroupCaptureContext trust = context(kStarPhone);
    const auto received = notices(star, trust);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].actorUserId, QString::number(idOf(kMaplePhone)));
    EXPECT_EQ(received[0].captureType, QStringLiteral("screenshot"));
    // Without the trust of the group, the same message is no notice.
    GroupCaptureContext untrusted = trust;
    // Only the list of trusted senders is emptied in the copy; group and messages stay the same,
    // so the sender check alone makes the result empty.
    untrusted.trustedSenderAccounts.clear();
    EXPECT_TRUE(notices(star, untrusted).isEmpty());

    // An unknown number gives 404, while the shop account below exists but is refused for this
    // group with 403.
    EXPECT_EQ(control("POST", QStringLiteral("capture-notices"), {{"phone", "13899999999"}}).status,
              404);
    EXPECT_EQ(
        control("POST", QStringLiteral("capture-notices"), {{"phone", kShopPhone.toStdString()}})
            .status,
        403);
}

} // namespace
