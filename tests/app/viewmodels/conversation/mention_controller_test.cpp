/*
 * Follows mentions in a message draft from typing to sending. The text before the caret yields a
 * query, picking a member replaces that query with the name and records an entity with its offset
 * and length, and later edits keep, move or drop the entity. Payload and highlights then use only
 * the entities that still match the text. Offsets count UTF-16 units throughout, so they must be
 * worked out again whenever a sample text changes.
 */
#include "app/viewmodels/conversation/mention_controller.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// The IM id defaults to one value, so tests that pick several members pass their own to tell them
// apart.
ConversationMentionCandidate member(qint64 userId, const QString &nickname,
                                    const QString &imUserId = QStringLiteral("im_bob"))
{
    return {userId, nickname, QStringLiteral("member"), {}, imUserId};
}

// "|" marks the caret.
TextEditingValue withCaret(QString marked)
{
    // Expects a marker in the text, as indexOf() gives -1 without one. Removing it does not shift
    // the caret: "hi @al|" becomes "hi @al" with the caret at 6.
    const int caret = int(marked.indexOf(u'|'));
    marked.remove(caret, 1);
    return {marked, TextSelection::collapsed(caret), {}};
}

} // namespace

TEST(MentionQuery, StartsOnlyAtAnAtSignThatFollowsABoundary)
{
    struct Case
    {
        const char *marked;
        std::optional<ConversationMentionQuery> expected;
    };
    // A query needs the start of the text, a space, a tab or a line break before its at sign, in
    // either the ASCII or the full-width form. It runs from that sign to the caret: "hi @al| bob"
    // gives 3 to 6 and "al", and the text behind the caret does not count. A space after the name
    // ends it, as in "@al x|".
    const Case cases[] = {
        {"mail bob@exa|", std::nullopt},
        {"hi @al|", ConversationMentionQuery{3, 6, QStringLiteral("al")}},
        {"@|", ConversationMentionQuery{0, 1, QString()}},
        {"＠张三|", ConversationMentionQuery{0, 3, QStringLiteral("张三")}},
        {"hi @al| bob", ConversationMentionQuery{3, 6, QStringLiteral("al")}},
        {"a\n@x|", ConversationMentionQuery{2, 4, QStringLiteral("x")}},
        {"a\t＠x|", ConversationMentionQuery{2, 4, QStringLiteral("x")}},
        {"@al x|", std::nullopt},
        {"hello|", std::nullopt},
        {"x＠y|", std::nullopt},
    };
    for (const Case &c : cases) {
        const TextEditingValue v = withCaret(QString::fromUtf8(c.marked));
        EXPECT_EQ(mentionQueryAt(v.text, v.selection, {}), c.expected) << c.marked;
    }

    const QString text = QStringLiteral("hi @al");
    EXPECT_EQ(mentionQueryAt(text, {3, 6}, {}), std::nullopt) << "a selection is no caret";
    // The text has six units, so a caret at 9 lies beyond its end. Such a caret, like the default
    // selection below, must yield no query.
    EXPECT_EQ(mentionQueryAt(text, TextSelection::collapsed(9), {}), std::nullopt);
    EXPECT_EQ(mentionQueryAt(text, {}, {}), std::nullopt);
}

TEST(MentionController, InsertsAPickedMemberWithOneSpaceAndTheCaretBehind)
{
    struct Case
    {
        const char *before;
        const char *after;
    };
    // A space is added unless white space already follows. "hi @b| there" keeps its own space and
    // leaves the caret before it, while "@|x" gains one and the caret goes behind it. A line break
    // counts as white space.
    const Case cases[] = {
        {"hi @b| there", "hi @Bob| there"},
        {"hi @b|", "hi @Bob |"},
        {"@|x", "@Bob |x"},
        {"@bo|\nnext", "@Bob|\nnext"},
    };
    for (const Case &c : cases) {
        ConversationMentionController controller;
        controller.setValue(withCaret(QString::fromUtf8(c.before)));
        // The nickname carries spaces on both sides, which must be gone from the text and from the
        // entity.
        ASSERT_TRUE(controller.selectMention(member(7, QStringLiteral(" Bob "))));
        EXPECT_EQ(controller.value(), withCaret(QString::fromUtf8(c.after))) << c.before;
        const qsizetype at = controller.text().indexOf(u'@');
        // The length of 4 covers the at sign and "Bob", but not the space behind them.
        EXPECT_EQ(controller.mentions(), (QList<ImMentionEntity>{{7, QStringLiteral("im_bob"),
                                                                  QStringLiteral("Bob"), at, 4}}));
    }
}

TEST(MentionController, ACaretBehindAMentionAndItsSpaceStartsNoQueryUntilAnAtIsTyped)
{
    ConversationMentionController controller;
    controller.setValue(withCaret(QStringLiteral("@|")));
    ASSERT_TRUE(controller.selectMention(member(7, QStringLiteral("Bob"))));
    EXPECT_EQ(controller.text(), QStringLiteral("@Bob "));
    EXPECT_EQ(controller.activeQuery(), std::nullopt);

    // Read as plain text, "@Bob" with the caret at 4 would be a query for "Bob". The recorded
    // mention is what prevents it, so the picker does not open again on a finished name.
    controller.setValue({QStringLiteral("@Bob "), TextSelection::collapsed(4), {}});
    EXPECT_EQ(controller.activeQuery(), std::nullopt) << "caret at the mention's end";
    controller.setValue({QStringLiteral("@Bob "), TextSelection::collapsed(2), {}});
    EXPECT_EQ(controller.activeQuery(), std::nullopt) << "caret inside the mention";

    controller.setValue(withCaret(QStringLiteral("@Bob @|")));
    // The second at sign stands at 5, behind the mention and its space, so it starts a query of
    // its own.
    EXPECT_EQ(controller.activeQuery(), (ConversationMentionQuery{5, 6, QString()}));
    ASSERT_TRUE(
        controller.selectMention(member(8, QStringLiteral("Ann"), QStringLiteral("im_ann"))));
    EXPECT_EQ(controller.text(), QStringLiteral("@Bob @Ann "));
    ASSERT_EQ(controller.mentions().size(), 2);
    EXPECT_EQ(controller.mentions()[1].offset, 5);
}

TEST(MentionController, KeepsMentionsAroundTheQueryAndMovesTheLaterOnes)
{
    ConversationMentionController controller;
    controller.setValue(withCaret(QStringLiteral("@|")));
    ASSERT_TRUE(controller.selectMention(member(1, QStringLiteral("A"), QStringLiteral("a"))));
    controller.setValue(withCaret(QStringLiteral("@A @|")));
    ASSERT_TRUE(controller.selectMention(member(3, QStringLiteral("C"), QStringLiteral("c"))));
    // Typing "q @x " in front of the second mention moves it from 3 to 8, while the one at 0
    // stays.
    controller.setValue(withCaret(QStringLiteral("@A q @x| @C ")));
    ASSERT_EQ(controller.mentions().size(), 2);
    EXPECT_EQ(controller.mentions()[1].offset, 8);

    // Replaces the two units of "@x" with the four of "@Bee", so the mention behind it moves from
    // 8 to 10. The new entity takes its place between the others, in text order.
    ASSERT_TRUE(controller.selectMention(member(2, QStringLiteral("Bee"), QStringLiteral("b"))));
    EXPECT_EQ(controller.text(), QStringLiteral("@A q @Bee @C "));
    QList<qsizetype> starts;
    for (const ImMentionEntity &m : controller.mentions())
        starts.append(m.offset);
    EXPECT_EQ(starts, (QList<qsizetype>{0, 5, 10}));
}

TEST(MentionController, RefusesMembersWithoutIdImIdOrName)
{
    // Covers an empty and a blank IM id, a zero and a negative user id, and a name that is blank
    // once trimmed.
    const ConversationMentionCandidate refused[] = {
        member(7, QStringLiteral("Bob"), QString()),
        member(7, QStringLiteral("Bob"), QStringLiteral("  ")),
        member(0, QStringLiteral("Bob")),
        member(-3, QStringLiteral("Bob")),
        member(7, QStringLiteral(" \t")),
    };
    for (const ConversationMentionCandidate &c : refused) {
        ConversationMentionController controller;
        controller.setValue(withCaret(QStringLiteral("hi @b|")));
        // Attached after the draft is set, so that only a signal from the refused pick would be
        // counted.
        QSignalSpy changed(&controller, &ConversationMentionController::changed);
        EXPECT_FALSE(controller.selectMention(c)) << c.userId << c.imUserId.toStdString();
        EXPECT_EQ(controller.text(), QStringLiteral("hi @b"));
        EXPECT_TRUE(controller.mentions().isEmpty());
        EXPECT_EQ(changed.count(), 0);
    }
    // This member is acceptable; the pick fails because the text holds no query to replace.
    ConversationMentionController noQuery;
    noQuery.setText(QStringLiteral("hi"));
    EXPECT_FALSE(noQuery.selectMention(member(7, QStringLiteral("Bob"))));
}

TEST(MentionController, EditsInsideAMentionTurnItIntoPlainTextAndEditsBeforeItMoveIt)
{
    ConversationMentionController controller;
    controller.setValue(withCaret(QStringLiteral("x @|")));
    ASSERT_TRUE(controller.selectMention(member(7, QStringLiteral("Bob"))));
    ASSERT_EQ(controller.text(), QStringLiteral("x @Bob "));

    // One letter typed at the front moves the mention from 2 to 3.
    controller.setValue(withCaret(QStringLiteral("yx| @Bob ")));
    ASSERT_EQ(controller.mentions().size(), 1);
    EXPECT_EQ(controller.mentions()[0].offset, 3) << "typing before moves it";

    controller.setValue(withCaret(QStringLiteral("yx @Bob hi|")));
    EXPECT_EQ(controller.mentions().size(), 1) << "typing after keeps it";

    // The edit falls within the mention's range, so the entity goes but the typed text is left
    // alone.
    controller.setValue(withCaret(QStringLiteral("yx @Bb| hi")));
    EXPECT_TRUE(controller.mentions().isEmpty()) << "one character deleted inside";
    EXPECT_EQ(controller.text(), QStringLiteral("yx @Bb hi")) << "the rest stays as typed";

    controller.setValue(withCaret(QStringLiteral("@|")));
    ASSERT_TRUE(controller.selectMention(member(7, QStringLiteral("Bob"))));
    controller.clear();
    EXPECT_TRUE(controller.mentions().isEmpty());
    // The same letters come back without their entity, because setting text does not look for
    // names in it.
    controller.setText(QStringLiteral("@Bob "));
    EXPECT_TRUE(controller.mentions().isEmpty()) << "text typed again is no mention";
}

TEST(MentionReconcile, ATypedCopyOfTheNameInsideTheMentionStillDropsIt)
{
    // "@Bob" -> "@Boob": the common prefix ends inside the mention.
    const QList<ImMentionEntity> mentions{{7, QStringLiteral("im"), QStringLiteral("Bob"), 0, 4}};
    // The texts share "@Bo", which is 3 units, and the mention spans 0 to 4, so the edit lies
    // inside it.
    EXPECT_TRUE(
        reconcileMentions(QStringLiteral("@Bob"), QStringLiteral("@Boob"), mentions).isEmpty());
    // Replacing the whole text.
    EXPECT_TRUE(
        reconcileMentions(QStringLiteral("@Bob"), QStringLiteral("hello"), mentions).isEmpty());
    // Surrogate pairs count as two units before the mention.
    const QList<ImMentionEntity> moved =
        reconcileMentions(QStringLiteral("@Bob"), QStringLiteral("😊@Bob"), mentions);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0].offset, 2);
}

TEST(MentionPayload, TrimsTheTextAndShiftsTheMentionsByTheLeadingSpace)
{
    const QString text = QStringLiteral("  \n@Bob hi @Ann  ");
    const QList<ImMentionEntity> mentions{
        {7, QStringLiteral("im_bob"), QStringLiteral("Bob"), 3, 4},
        {8, QStringLiteral("im_ann"), QStringLiteral("Ann"), 11, 4},
        {9, QStringLiteral("im_old"), QStringLiteral("Old"), 0, 4}, // no longer reads
    };
    // Trimming removes three leading units, so the offsets 3 and 11 become 0 and 8. The third
    // entity claims "@Old" at 0, where the text has spaces, and is dropped.
    const ConversationMentionPayload payload = mentionPayload(text, mentions);
    EXPECT_EQ(payload.text, QStringLiteral("@Bob hi @Ann"));
    EXPECT_EQ(payload.mentions,
              (QList<ImMentionEntity>{{7, QStringLiteral("im_bob"), QStringLiteral("Bob"), 0, 4},
                                      {8, QStringLiteral("im_ann"), QStringLiteral("Ann"), 8, 4}}));

    ConversationMentionController controller;
    controller.setValue(withCaret(QStringLiteral("   @|")));
    ASSERT_TRUE(controller.selectMention(member(7, QStringLiteral("张三"))));
    // The three leading spaces and the one added by the pick are both trimmed. The length of 3 is
    // the at sign and two characters.
    EXPECT_EQ(controller.payload(), (ConversationMentionPayload{QStringLiteral("@张三"),
                                                                {{7, QStringLiteral("im_bob"),
                                                                  QStringLiteral("张三"), 0, 3}}}));
    // A draft of spaces alone gives the same payload as an empty one.
    EXPECT_EQ(mentionPayload(QStringLiteral("   "), {}), ConversationMentionPayload{});
}

TEST(MentionHighlights, SkipMentionsThatNoLongerReadOrOverlapThePreviousOne)
{
    const QString text = QStringLiteral("@Bob @Ann");
    const ImMentionEntity bob{7, QStringLiteral("b"), QStringLiteral("Bob"), 0, 4};
    const ImMentionEntity overlapping{8, QStringLiteral("o"), QStringLiteral("Bob"), 0, 4};
    const ImMentionEntity stale{9, QStringLiteral("s"), QStringLiteral("Amy"), 5, 4};
    const ImMentionEntity ann{10, QStringLiteral("a"), QStringLiteral("Ann"), 5, 4};
    // The first two entities both match the text at 0, and the earlier in the list wins. The stale
    // one expects "@Amy" where "@Ann" stands; being skipped, it does not block the valid entity on
    // the same range.
    EXPECT_EQ(highlightedMentions(text, {bob, overlapping, stale, ann}),
              (QList<ImMentionEntity>{bob, ann}));
}
