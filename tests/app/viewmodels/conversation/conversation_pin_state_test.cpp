// The rules of a group's pinned messages that need no service: the preview
// sent with a new pin, what a pin shows, leaving out recalled pins, which pin
// the banner stays on, keeping known previews, and stepping through the pins.

#include "app/viewmodels/conversation/conversation_pin_state.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

GroupPinnedMessage pin(const QString &id, const QString &messageId, const QString &preview = {})
{
    GroupPinnedMessage p;
    p.id = id;
    p.providerMessageId = messageId;
    p.previewText = preview;
    // Every pin starts as a text pin with an empty preview unless one is given. Tests about other
    // kinds overwrite the field afterwards.
    p.messageKind = QStringLiteral("text");
    return p;
}

GroupMessagePinState pins(QList<GroupPinnedMessage> items, qint64 version = 1)
{
    GroupMessagePinState state;
    state.items = std::move(items);
    // The default version is 1. Tests that check how the version is carried over pass another
    // number, so that a reset would be noticed.
    state.pinVersion = version;
    return state;
}

QStringList idsOf(const GroupMessagePinState &state)
{
    QStringList ids;
    for (const GroupPinnedMessage &p : state.items)
        ids << p.id;
    return ids;
}

ImMessage textMessage(const QString &text)
{
    ImMessage m;
    m.kind = ImMessageKind::text;
    m.text = text;
    return m;
}

} // namespace

TEST(PinPreview, KeepsAtMost120UnitsAndNeverSplitsASurrogatePair)
{
    // One unit short of the limit, so the emoji after it takes units 120 and 121. A plain cut at
    // 120 would keep half of it, and the expected preview therefore ends at 119 units.
    const QString a119 = QString(119, QLatin1Char('a'));
    const QString emoji = QStringLiteral("\U0001F600"); // two UTF-16 units
    struct Case
    {
        const char *name;
        QString text;
        QString preview;
    } cases[] = {
        {"short, trimmed", QStringLiteral("  你好 "), QStringLiteral("你好")},
        {"exactly 120", QString(120, QLatin1Char('x')), QString(120, QLatin1Char('x'))},
        {"121 characters", QString(121, QLatin1Char('x')), QString(120, QLatin1Char('x'))},
        {"an emoji across 120 is left out whole", a119 + emoji + QStringLiteral("b"), a119},
        {"an emoji ending at 120 stays",
         QString(118, QLatin1Char('a')) + emoji + QStringLiteral("b"),
         QString(118, QLatin1Char('a')) + emoji},
        {"blanks around a long text do not count",
         QStringLiteral("   ") + QString(120, QLatin1Char('y')) + QStringLiteral("   "),
         QString(120, QLatin1Char('y'))},
    };
    for (const Case &c : cases) {
        const std::optional<QString> preview = pinPreviewOf(textMessage(c.text));
        // The check has to stop the test when there is no preview, because the next lines
        // dereference it.
        ASSERT_TRUE(preview) << c.name;
        EXPECT_EQ(*preview, c.preview) << c.name;
        EXPECT_LE(preview->size(), kPinPreviewLimit) << c.name;
        // Half an emoji left by a cut would be a high surrogate in last place. The emptiness test
        // comes first because back() needs at least one character.
        EXPECT_FALSE(!preview->isEmpty() && preview->back().isHighSurrogate()) << c.name;
    }
}

TEST(PinPreview, OnlyTextMessagesSendOne)
{
    for (const ImMessageKind kind :
         {ImMessageKind::image, ImMessageKind::voice, ImMessageKind::file}) {
        // The message does have text, so the missing preview can only be due to its kind.
        ImMessage m = textMessage(QStringLiteral("[图片]"));
        m.kind = kind;
        EXPECT_FALSE(pinPreviewOf(m)) << imMessageKindName(kind).toStdString();
    }
}

TEST(PinnedMessagePreview, ShowsThePreviewElseALabelForTheKind)
{
    // A preview that is not empty wins over the kind, as in the last case, where an image shows
    // its own words. The plain message label covers "text" and an empty kind alike.
    const struct
    {
        const char *kind;
        const char *preview;
        QString shown;
    } cases[] = {
        {"image", "", QStringLiteral("[图片]")}, {"voice", "", QStringLiteral("[语音]")},
        {"file", "", QStringLiteral("[文件]")},  {"text", "", QStringLiteral("[消息]")},
        {"", "", QStringLiteral("[消息]")},      {"image", "看这张", QStringLiteral("看这张")},
    };
    for (const auto &c : cases) {
        GroupPinnedMessage p =
            pin(QStringLiteral("p"), QStringLiteral("m"), QString::fromUtf8(c.preview));
        // Replaces the "text" that pin() sets, so that each case tests its own kind.
        p.messageKind = QString::fromUtf8(c.kind);
        EXPECT_EQ(pinnedMessagePreview(p), c.shown) << c.kind;
    }
}

TEST(RecalledPins, AreLeftOutByTheirTrimmedMessageIdAndTheVersionStays)
{
    // The second pin stores its message id as " m2 " while the recalled id is "m2", so it is found
    // only if the stored id is trimmed. The pins on either side must keep their order.
    GroupMessagePinState state = pins({pin("p1", "m1"), pin("p2", " m2 "), pin("p3", "m3")}, 7);
    const GroupMessagePinState kept = withoutRecalledPins(state, {QStringLiteral("m2")});
    EXPECT_EQ(idsOf(kept), (QStringList{"p1", "p3"}));
    EXPECT_EQ(kept.pinVersion, 7);
    // Whole states are compared here: an id that matches nothing, or no ids at all, must leave
    // items and version as they were.
    EXPECT_EQ(withoutRecalledPins(state, {QStringLiteral("other")}), state);
    EXPECT_EQ(withoutRecalledPins(state, {}), state);
}

TEST(PinIndexAfterReplacement, StaysOnTheShownPinByIdElseTheFirst)
{
    // The board holds three pins and shows the second. Each replacement below is checked against
    // that same board, so the calls must not change it.
    GroupPinBoard held;
    held.state = pins({pin("p1", "m1"), pin("p2", "m2"), pin("p3", "m3")});
    held.displayIndex = 1; // p2

    // The same pins in another order keep p2.
    EXPECT_EQ(
        pinIndexAfterReplacement(held, pins({pin("p3", "m3"), pin("p1", "m1"), pin("p2", "m2")})),
        2);
    // p2 is gone: the first.
    EXPECT_EQ(pinIndexAfterReplacement(held, pins({pin("p3", "m3"), pin("p1", "m1")})), 0);
    // No pins now.
    EXPECT_EQ(pinIndexAfterReplacement(held, pins({})), 0);
    // Nothing held before.
    EXPECT_EQ(pinIndexAfterReplacement(GroupPinBoard{}, pins({pin("p1", "m1")})), 0);
    // An index beyond the pins reads as the last one.
    held.displayIndex = 9;
    // Index 9 of three pins reads as the last, p3, which is now first in the new list. The
    // fallback would give 0 as well, so the next line checks directly that p3 is the one shown.
    EXPECT_EQ(pinIndexAfterReplacement(held, pins({pin("p3", "m3"), pin("p1", "m1")})), 0);
    EXPECT_EQ(held.displayed()->id, QStringLiteral("p3"));
}

TEST(PinPreviewsAfterAChange, KeepWhatThePageKnewAndTakeTheLocalOneForTheNewPin)
{
    const GroupMessagePinState working = pins(
        {pin("p1", "m1", QStringLiteral("第一条")), pin("p2", "m2", QStringLiteral("第二条"))}, 3);
    // The service puts the new pin first, so p1 moves from index 0 to 1 and p2 from 1 to 2. Known
    // previews must follow their pins and not their positions.
    const GroupMessagePinState answer =
        pins({pin("p3", "m3"), pin("p1", "m1"), pin("p2", "m2", QStringLiteral("服务端"))}, 4);

    // For p2 both sides have a text, and the one the page already had wins over the service's. The
    // version is taken from the answer, 4 and not 3.
    const GroupMessagePinState merged = mergePinPreviews(working, answer);
    EXPECT_EQ(merged.pinVersion, 4);
    EXPECT_EQ(merged.items.at(0).previewText, QString()); // unknown before
    EXPECT_EQ(merged.items.at(1).previewText, QStringLiteral("第一条"));
    EXPECT_EQ(merged.items.at(2).previewText, QStringLiteral("第二条"));

    // The id is given with blanks around it and must still match m3. Only that pin gets the local
    // text, while p1 keeps the preview it had.
    const GroupMessagePinState pinned =
        pinMutationDisplayState(working, answer, QStringLiteral(" m3 "), QStringLiteral("新的"));
    EXPECT_EQ(pinned.items.at(0).previewText, QStringLiteral("新的"));
    EXPECT_EQ(pinned.items.at(1).previewText, QStringLiteral("第一条"));

    // A new pin without a local preview (an image) keeps the service's.
    GroupMessagePinState image = answer;
    // The service's label is set on a copy, so the shared `answer` stays as the checks above used
    // it. With nullopt there is no local text to put over it.
    image.items[0].previewText = QStringLiteral("[图片]");
    EXPECT_EQ(pinMutationDisplayState(working, image, QStringLiteral("m3"), std::nullopt)
                  .items.at(0)
                  .previewText,
              QStringLiteral("[图片]"));
}

TEST(PinCycling, MovesToTheNextPinAndWraps)
{
    // With a single pin the next one is that same pin.
    EXPECT_EQ(nextPinIndex(0, 1), 0);
    EXPECT_EQ(nextPinIndex(0, 3), 1);
    EXPECT_EQ(nextPinIndex(1, 3), 2);
    // From the last index the step goes back to the start: after 2 of 3 comes 0.
    EXPECT_EQ(nextPinIndex(2, 3), 0);
    // Without pins the result is 0, so the wrap must not divide by a count of zero.
    EXPECT_EQ(nextPinIndex(0, 0), 0);
}
