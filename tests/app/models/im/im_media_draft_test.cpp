/*
 * Follows a media draft from preparation through upload to its end: sent, failed, or with the
 * outcome unknown. Updates bring either a percentage or the service's message id, and their return
 * value tells whether the visible label changed. The state reached decides how a later update,
 * failure or restart is treated, so the order of calls matters in each test.
 */
#include "app/models/im/im_media.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

ImMediaDraft draft(ImMediaDraft::ReleaseSource release = {})
{
    return ImMediaDraft(ImMessageKind::image,
                        ImBinarySource{QStringLiteral("a.png"), 10, QStringLiteral("/tmp/a.png")},
                        std::nullopt, std::move(release));
}

ImMediaSendUpdate progress(int percent)
{
    ImMediaSendUpdate u;
    u.progress = percent;
    return u;
}

ImMediaSendUpdate accepted(const QString &id)
{
    ImMediaSendUpdate u;
    u.providerMessageId = id;
    return u;
}

TEST(ImMediaDraft, ProgressShowsInStepsOfFiveThenConfirming)
{
    ImMediaDraft d = draft();
    EXPECT_EQ(d.label(), QStringLiteral("准备发送…"));
    struct Step
    {
        int percent;
        QString label;
        bool changed;
    };
    // Percentages are rounded down to a multiple of five: 7 and 8 both show 5%, so the second
    // reports no change, and 99 shows 95%. Only a full 100 moves on to confirming.
    const Step steps[] = {
        {7, QStringLiteral("上传中 5%"), true},   {8, QStringLiteral("上传中 5%"), false},
        {12, QStringLiteral("上传中 10%"), true}, {99, QStringLiteral("上传中 95%"), true},
        {100, QStringLiteral("发送中…"), true},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(d.update(progress(s.percent)), s.changed) << s.percent;
        EXPECT_EQ(d.label(), s.label) << s.percent;
    }
    EXPECT_EQ(d.phase(), ImMediaPhase::confirming);
}

TEST(ImMediaDraft, BackwardsAndOutOfRangeProgressIsIgnored)
{
    ImMediaDraft d = draft();
    EXPECT_TRUE(d.update(accepted(QStringLiteral("m1"))));
    // An id without a percentage already proves that the upload began, so the label changes but
    // shows no number.
    EXPECT_EQ(d.label(), QStringLiteral("上传中…"));
    d.update(progress(45));
    // Lower, out-of-range and repeated values all leave the stored 45 alone.
    for (int bad : {40, -1, 101, 45}) {
        EXPECT_FALSE(d.update(progress(bad))) << bad;
        EXPECT_EQ(d.progress(), 45) << bad;
    }
    EXPECT_EQ(d.messageIds(), QSet<QString>{QStringLiteral("m1")});
}

TEST(ImMediaDraft, FailureLabelsDependOnWhetherTheUploadBegan)
{
    ImMediaDraft before = draft();
    before.fail();
    EXPECT_EQ(before.label(), QStringLiteral("发送失败，长按可重试"));

    // Once progress was seen, the message may have arrived despite the error, so the outcome is
    // unknown and the label offers no retry.
    ImMediaDraft during = draft();
    during.update(progress(20));
    during.fail();
    EXPECT_EQ(during.phase(), ImMediaPhase::unknown);
    EXPECT_EQ(during.label(), QStringLiteral("发送结果待确认"));

    ImMediaDraft rejected = draft();
    rejected.update(progress(20));
    // A rejection is a definite answer, so the draft counts as failed even after the upload began.
    rejected.fail(ImMediaFailureCause::rejected);
    EXPECT_EQ(rejected.label(), QStringLiteral("发送失败，长按可重试"));
}

TEST(ImMediaDraft, LateProgressDoesNotRelabelAFailedOrSentDraft)
{
    for (const ImMediaFailureCause cause :
         {ImMediaFailureCause::error, ImMediaFailureCause::rejected}) {
        ImMediaDraft d = draft();
        d.update(progress(30));
        d.fail(cause);
        const QString label = d.label();
        EXPECT_FALSE(d.update(progress(60)));
        // The label stays, yet the late id is still recorded, as the check on messageIds below
        // shows.
        EXPECT_FALSE(d.update(accepted(QStringLiteral("m2"))));
        EXPECT_EQ(d.label(), label);
        EXPECT_TRUE(d.messageIds().contains(QStringLiteral("m2")));
    }

    ImMediaDraft sent = draft();
    ImMessage message;
    message.providerMessageId = QStringLiteral("m9");
    sent.confirm(makeImMessage(message));
    // A failure after confirmation has no effect; sent is final here.
    sent.fail();
    EXPECT_FALSE(sent.update(progress(50)));
    EXPECT_EQ(sent.phase(), ImMediaPhase::sent);
    EXPECT_EQ(sent.label(), QString());
    EXPECT_TRUE(sent.messageIds().contains(QStringLiteral("m9")));
}

TEST(ImMediaDraft, ARestartBeginsAgainAndTheSourceIsReleasedOnce)
{
    int releases = 0;
    ImMediaDraft d = draft([&releases] { ++releases; });
    d.update(accepted(QStringLiteral("m1")));
    d.update(progress(50));
    d.fail();
    // A restart drops the percentage and the known ids, so nothing from the first attempt colours
    // the next one.
    d.restart();
    EXPECT_EQ(d.phase(), ImMediaPhase::preparing);
    EXPECT_FALSE(d.progress());
    EXPECT_FALSE(d.inFlight());
    EXPECT_TRUE(d.messageIds().isEmpty());
    // A fresh failure before any update is a plain failure again.
    d.fail();
    EXPECT_EQ(d.phase(), ImMediaPhase::failed);

    d.release();
    d.release();
    // The source is released once in total, across the failures, the restart and both release
    // calls.
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(d.released());
}

} // namespace
