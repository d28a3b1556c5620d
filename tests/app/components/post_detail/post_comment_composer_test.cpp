/*
 * Drives the comment input box with real key, input method and click events and reads the result
 * from its sendRequested signal. Each test builds its own ComposerWorld, which shows and focuses a
 * composer and records what it asks to send. The composer only requests a send: its text stays,
 * and the caller reports progress through setSubmitting. The remaining tests cover the length
 * limit, the growing height and the reply banner.
 */
#include "app/components/post_detail/post_comment_composer.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat {
namespace {

class ComposerWorld
{
public:
    ComposerWorld()
    {
        window.resize(390, 200);
        composer->setGeometry(0, 0, 390, 200);
        window.show();
        // Focus is requested after the window is shown, and the events are drained so that the
        // field is ready before a test types into it.
        field()->setFocus();
        test::drainEvents();
    }
    CommentComposerEdit *field() const { return composer->editor(); }
    QStringList sent() const
    {
        QStringList out;
        for (const QList<QVariant> &call : spy)
            out.append(call.at(0).toString());
        return out;
    }

    // The window owns the composer through Qt's parent link. Members are destroyed in reverse
    // order, so the spy goes before the window deletes the object it watches.
    QWidget window;
    PostCommentComposer *composer = new PostCommentComposer(&window);
    QSignalSpy spy{composer, &PostCommentComposer::sendRequested};
};

TEST(PostCommentComposerKeys, EnterSendsAndShiftEnterBreaksTheLine)
{
    struct Case
    {
        const char *what;
        Qt::KeyboardModifiers modifiers;
        bool sends;
        const char *textAfter;
    };
    const Case cases[] = {
        {"Enter", Qt::NoModifier, true, "好评"},
        {"Shift+Enter", Qt::ShiftModifier, false, "好评\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new world per case keeps the text and recorded sends of one key from counting for the
        // next.
        ComposerWorld world;
        world.field()->insertPlainText(QStringLiteral("好评"));
        QTest::keyClick(world.field(), Qt::Key_Return, c.modifiers);
        EXPECT_EQ(world.sent().size(), c.sends ? 1 : 0);
        if (c.sends) {
            EXPECT_EQ(world.sent().value(0), QStringLiteral("好评"));
        }
        EXPECT_EQ(world.composer->text(), QString::fromUtf8(c.textAfter))
            << "the text stays until the thread says it was sent";
    }
}

TEST(PostCommentComposerKeys, EnterDuringAnInputMethodCompositionOnlyCommitsIt)
{
    ComposerWorld world;
    // This sets only preedit text, with no commit string. The first Enter turns it into ordinary
    // text and sends nothing; the second Enter sends it.
    QInputMethodEvent composing(QStringLiteral("haode"), {});
    QApplication::sendEvent(world.field(), &composing);
    ASSERT_TRUE(world.field()->composing());

    QTest::keyClick(world.field(), Qt::Key_Return);
    EXPECT_TRUE(world.sent().isEmpty());
    EXPECT_EQ(world.composer->text(), QStringLiteral("haode"));
    EXPECT_FALSE(world.field()->composing());

    QTest::keyClick(world.field(), Qt::Key_Return);
    EXPECT_EQ(world.sent(), QStringList{QStringLiteral("haode")});
}

TEST(PostCommentComposer, SendIsOfferedOnlyForAVisibleTextWhileNothingIsSending)
{
    ComposerWorld world;
    QAbstractButton *send = world.composer->sendButton();
    EXPECT_FALSE(send->isEnabled());
    QTest::keyClicks(world.field(), QStringLiteral("   "));
    EXPECT_FALSE(send->isEnabled()) << "blank";
    QTest::keyClick(world.field(), Qt::Key_Return);
    EXPECT_TRUE(world.sent().isEmpty()) << "Enter on a blank text sends nothing";

    // The character joins the three spaces already typed, so one visible character is enough to
    // enable sending.
    world.field()->insertPlainText(QStringLiteral("好"));
    EXPECT_TRUE(send->isEnabled());
    world.composer->setSubmitting(true);
    EXPECT_FALSE(send->isEnabled());
    QTest::keyClick(world.field(), Qt::Key_Return);
    EXPECT_TRUE(world.sent().isEmpty()) << "one comment at a time";
    world.composer->setSubmitting(false);
    // Exactly one send afterwards also shows that the Enter pressed while submitting was dropped,
    // not queued for later.
    send->click();
    EXPECT_EQ(world.sent().size(), 1);
}

TEST(PostCommentComposer, TheFieldHoldsAtMostAThousandUtf16Units)
{
    ComposerWorld world;
    world.field()->setPlainText(QString(1000, QLatin1Char('a')));
    EXPECT_EQ(world.composer->text().size(), 1000);
    world.field()->setPlainText(QString(1001, QLatin1Char('a')));
    EXPECT_EQ(world.composer->text().size(), 1000);

    // Counted in UTF-16 units: a pair at the limit is not split.
    const QString face = QString::fromUtf8("😀");
    ASSERT_EQ(face.size(), 2);
    // 999 letters plus a two-unit emoji make 1001 units. Cutting at 1000 would leave half a
    // surrogate pair, so the whole emoji goes and 999 remain.
    world.field()->setPlainText(QString(999, QLatin1Char('a')) + face);
    EXPECT_EQ(world.composer->text().size(), 999);
}

TEST(PostCommentComposer, TheFieldGrowsToItsLineLimit)
{
    ComposerWorld world;
    const int one = world.field()->wantedHeight();
    world.field()->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6"));
    test::drainEvents();
    const int four = world.field()->wantedHeight();
    EXPECT_GT(four, one);
    // Six lines are set but the height stops at four, which is three line spacings more than the
    // single empty line measured first.
    EXPECT_EQ(four - one, 3 * world.field()->fontMetrics().lineSpacing());

    world.composer->setMaxLines(1);
    EXPECT_EQ(world.field()->wantedHeight(), one) << "a low sheet keeps one line";
}

TEST(PostCommentComposer, AReplyTargetShowsItsBannerAndHint)
{
    ComposerWorld world;
    EXPECT_TRUE(world.composer->replyBanner()->isHidden());
    EXPECT_EQ(world.field()->placeholderText(), QStringLiteral("写下你的评论..."));

    world.composer->setReplyTarget(QStringLiteral("山野"));
    EXPECT_FALSE(world.composer->replyBanner()->isHidden());
    EXPECT_EQ(world.composer->replyBannerText(), QStringLiteral("回复 山野"));
    EXPECT_EQ(world.field()->placeholderText(), QStringLiteral("回复评论..."));
    EXPECT_EQ(world.composer->cancelReplyButton()->accessibleName(), QStringLiteral("取消回复"));

    QSignalSpy cancelled(world.composer, &PostCommentComposer::cancelReplyRequested);
    // The click is checked only for its signal; the test then clears the target itself, and that
    // is what must hide the banner.
    world.composer->cancelReplyButton()->click();
    EXPECT_EQ(cancelled.size(), 1);
    world.composer->setReplyTarget(std::nullopt);
    EXPECT_TRUE(world.composer->replyBanner()->isHidden());
}

} // namespace
} // namespace orvat
