/*
 * Drives a whole ConversationComposer through keys, clicks, drops and picks, and checks what it
 * reports back to the page and shows on screen. The page is played by the test: it fills
 * `world.inputs`, calls apply() to hand them over, and reads the recorded sends and messages. The
 * composer does not change page state such as `sending` itself, so a test sets it by hand where a
 * real page would react. The text lives in the mention controller, which is checked beside the
 * field. Work that finishes later needs drainUntilIdle() before the checks. The last tests cover
 * the size and name rules and save pictures for a person to look at.
 */
#include "app/components/common/overlay/orvat_popup_menu_button.h"
#include "app/components/conversation/composer/composer_attachment_preview.h"
#include "app/components/conversation/composer/composer_reply_bar.h"
#include "app/components/conversation/composer/composer_text_edit.h"
#include "app/components/conversation/composer/conversation_emoji_panel.h"
#include "app/components/conversation/composer/conversation_mention_panel.h"
#include "composer_test_world.h"
#include "framework/plugins/platform_exception.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/event_drain.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The preview has a line break on purpose, so that the reply bar can be seen to flatten it.
// Without a sender name the bar has just the user id to fall back on.
ImReplyReference reply(const char *id, std::optional<QString> senderName = std::nullopt)
{
    ImReplyReference r;
    r.providerMessageId = QString::fromLatin1(id);
    r.senderImUserId = QStringLiteral("im_zhang");
    r.senderName = std::move(senderName);
    r.preview = QStringLiteral("明天见\n第二行");
    return r;
}

} // namespace

TEST(ConversationComposerKeys, EnterSendsOnlyWhenThePageCanSendAndOtherwiseBreaksTheLine)
{
    // The controller holds text in every case, even in those named "without text": the page's
    // `canSendText` flag decides whether Enter sends, not the text itself.
    struct Case
    {
        const char *name;
        bool canSendText;
        bool sending;
        Qt::KeyboardModifiers modifiers;
        int key;
        bool sends;
    };
    const Case cases[] = {
        {"Enter with text", true, false, Qt::NoModifier, Qt::Key_Return, true},
        {"keypad Enter with text", true, false, Qt::KeypadModifier, Qt::Key_Enter, true},
        {"Enter without text", false, false, Qt::NoModifier, Qt::Key_Return, false},
        {"Enter while sending", true, true, Qt::NoModifier, Qt::Key_Return, false},
        {"Shift+Enter with text", true, false, Qt::ShiftModifier, Qt::Key_Return, false},
        {"Shift+Enter without text", false, false, Qt::ShiftModifier, Qt::Key_Return, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ComposerWorld world;
        world.controller.setText(QStringLiteral("你好"));
        world.inputs.canSendText = c.canSendText;
        world.inputs.sending = c.sending;
        world.apply();
        QTest::keyClick(world.composer->textField(), Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(world.sends, c.sends ? 1 : 0);
        // A send leaves the text in place, because clearing it is up to the page. When Enter does
        // not send, it adds a line feed at the end, also while a send is under way.
        EXPECT_EQ(world.controller.text(),
                  c.sends ? QStringLiteral("你好") : QStringLiteral("你好\n"))
            << "a break is a plain line feed in the controller";
    }
}

TEST(ConversationComposerKeys, EnterDuringAnInputMethodCompositionOnlyCommitsIt)
{
    ComposerWorld world;
    world.inputs.canSendText = true;
    world.apply();
    ComposerTextEdit *field = world.composer->textField();

    // A preedit string alone starts a composition: the field shows it, but the controller must not
    // see it until it is committed.
    QInputMethodEvent composing(QStringLiteral("nihao"), {});
    QApplication::sendEvent(field, &composing);
    ASSERT_EQ(field->preedit(), QStringLiteral("nihao"));
    EXPECT_EQ(world.controller.text(), QString()) << "a composition is not text yet";

    // While a composition is open, Enter belongs to the input method: it turns "nihao" into text
    // and does not send, although `canSendText` is already true.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(world.sends, 0);
    EXPECT_EQ(world.controller.text(), QStringLiteral("nihao"));
    EXPECT_TRUE(field->preedit().isEmpty());

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(world.sends, 1) << "the next Enter sends";

    // A committed candidate ends the composition too.
    QInputMethodEvent again(QStringLiteral("ni"), {});
    QApplication::sendEvent(field, &again);
    // The event carries a commit string and an empty preedit, as when a candidate is picked. The
    // composition is over after it, so the next Enter must send, not commit, and brings the count
    // to 2.
    QInputMethodEvent chosen;
    chosen.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(field, &chosen);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(world.sends, 2);
    EXPECT_EQ(world.controller.text(), QStringLiteral("nihao你"));
}

TEST(ConversationComposerKeys, TheFieldKeepsTheFocusAfterASend)
{
    // The send button hides while the message goes: a click on it, or a press
    // through assistive technology, leaves the writing in the field.
    for (const bool accessible : {false, true}) {
        SCOPED_TRACE(accessible ? "accessible press" : "click");
        ComposerWorld world;
        world.inputs.canSendText = true;
        world.apply();
        // Puts the focus on the button that is about to hide. Qt moves the focus on when a focused
        // widget hides, so it would end up wherever the tab order leads unless the composer sends
        // it back to the field.
        world.composer->sendButton()->setFocus(); // tabbed to, or taken by the click
        if (accessible)
            QAccessible::queryAccessibleInterface(world.composer->sendButton())
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
        else
            QTest::mouseClick(world.composer->sendButton(), Qt::LeftButton);
        // Plays the page's answer to onSend. This is the step that hides the button, so the focus
        // is checked after it.
        world.inputs.sending = true;
        world.apply();
        EXPECT_EQ(world.sends, 1);
        // Asks the window for its focus widget and not the application, so the check does not
        // depend on the test window being active.
        EXPECT_EQ(world.composer->window()->focusWidget(), world.composer->textField());
    }
}

// Each Escape closes one thing, the attachment before the panel. The discard count has to go to 1
// with the first press and stay there, or the attachment's file would be released twice.
TEST(ConversationComposerKeys, EscapeRemovesTheStagedAttachmentFirstThenClosesThePanel)
{
    ComposerWorld world;
    int discards = 0;
    world.composer->stageAttachment({QStringLiteral("a.txt"), 10, QStringLiteral("/tmp/a.txt")},
                                    false, [&] { ++discards; });
    world.composer->toggleEmojiPanel();
    ASSERT_EQ(world.composer->panel(), ImComposerPanel::emoji);
    ASSERT_TRUE(world.composer->stagedAttachment());

    QTest::keyClick(world.composer->textField(), Qt::Key_Escape);
    EXPECT_FALSE(world.composer->stagedAttachment());
    EXPECT_EQ(discards, 1);
    EXPECT_EQ(world.composer->panel(), ImComposerPanel::emoji);

    // Pressed on an emoji button and not in the field: Escape has to work wherever the focus is
    // inside the composer.
    QTest::keyClick(world.composer->emojiPanel()->emojiButtons().first(), Qt::Key_Escape);
    EXPECT_EQ(world.composer->panel(), ImComposerPanel::none);
    EXPECT_FALSE(world.composer->attachmentPreview()->isVisible());

    // The event is built by hand because keyClick() does not give back the event whose accepted
    // flag is checked here.
    QKeyEvent nothingLeft(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(world.composer->textField(), &nothingLeft);
    EXPECT_TRUE(nothingLeft.isAccepted()) << "Escape is taken even with nothing to close";
    EXPECT_EQ(discards, 1);
}

TEST(ConversationComposerDrops, StagesOneDroppedFileAndRefusesTheRest)
{
    struct Case
    {
        const char *name;
        // A function and not a list, because the files must be made in the temporary folder of the
        // world that each case creates for itself.
        std::function<QStringList(ComposerWorld &)> paths;
        QString message;
        // Empty means that nothing may be staged; otherwise it tells whether the file must be
        // staged as a picture.
        std::optional<bool> stagedAsImage;
    };
    const Case cases[] = {
        {"two files",
         [](ComposerWorld &w) {
             return QStringList{w.file(QStringLiteral("a.txt"), 3),
                                w.file(QStringLiteral("b.txt"), 3)};
         },
         QStringLiteral("一次只能拖入一个文件"), std::nullopt},
        {"nothing", [](ComposerWorld &) { return QStringList(); },
         QStringLiteral("一次只能拖入一个文件"), std::nullopt},
        {"a folder", [](ComposerWorld &w) { return QStringList{w.folder.path()}; },
         QStringLiteral("暂不支持拖入文件夹，请选择单个文件"), std::nullopt},
        {"an upper-case picture name",
         [](ComposerWorld &w) { return QStringList{w.file(QStringLiteral("PHOTO.JPG"), 2048)}; },
         QString(), true},
        {"an empty file",
         [](ComposerWorld &w) { return QStringList{w.file(QStringLiteral("empty.txt"), 0)}; },
         QStringLiteral("文件文件不能为空"), std::nullopt},
        {"a 30 MB picture",
         [](ComposerWorld &w) {
             // 30,000,001 bytes is above the picture limit of 28 * 1024 * 1024 = 29,360,128. The
             // zip of 30,000,000 bytes further down passes, because other files may have up to
             // 104,857,600.
             return QStringList{w.file(QStringLiteral("big.png"), 30 * 1000 * 1000 + 1)};
         },
         QStringLiteral("图片不能超过 28 MB"), std::nullopt},
        {"a 30 MB file under the file limit",
         [](ComposerWorld &w) { return QStringList{w.file(QStringLiteral("big.zip"), 30000000)}; },
         QString(), false},
        {"a file that is gone",
         [](ComposerWorld &w) { return QStringList{w.folder.filePath(QStringLiteral("gone"))}; },
         QStringLiteral("拖入文件失败，请重新尝试"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ComposerWorld world;
        const QStringList paths = c.paths(world);
        world.drag("enter", world.inside());
        world.dropFiles(paths);
        EXPECT_EQ(world.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        const auto &staged = world.composer->stagedAttachment();
        // Stops the case if the two disagree, so both optionals hold a value in the block below.
        ASSERT_EQ(staged.has_value(), c.stagedAsImage.has_value());
        if (staged) {
            EXPECT_EQ(staged->isImage, *c.stagedAsImage);
            // The staged source has to carry the absolute path and the size on disk, whatever form
            // the dropped path had.
            EXPECT_EQ(staged->source.path, QFileInfo(paths.first()).absoluteFilePath());
            EXPECT_EQ(staged->source.size, QFileInfo(paths.first()).size());
            EXPECT_TRUE(world.composer->attachmentPreview()->isVisible());
        }
        EXPECT_TRUE(world.controller.text().isEmpty()) << "no path is typed";
        EXPECT_FALSE(world.composer->isDragOver());
    }
}

TEST(ConversationComposerDrops, TheOverlayFollowsTheDragOverTheComposerOnly)
{
    ComposerWorld world;
    // Five pixels up and left of the composer's corner, in window coordinates. Drop events cover
    // the whole window, so the composer has to test each position against its own area.
    const QPoint outside = world.composer->mapTo(world.composer->window(), QPoint(-5, -5));
    const QLabel *overlay = world.composer->dragOverlay();
    EXPECT_EQ(overlay->text(), QStringLiteral("松开以添加文件"));

    world.drag("enter", outside);
    EXPECT_FALSE(world.composer->isDragOver());
    // The pointer came into the window outside the composer, so a move and not an enter has to
    // raise the overlay.
    world.drag("move", world.inside());
    EXPECT_TRUE(world.composer->isDragOver());
    EXPECT_TRUE(overlay->isVisible());
    world.drag("move", outside);
    EXPECT_FALSE(world.composer->isDragOver());
    world.drag("enter", world.inside());
    // The exit position is still inside the composer: leaving must hide the overlay whatever the
    // position says.
    world.drag("exit", world.inside());
    EXPECT_FALSE(overlay->isVisible());

    const QString file = world.file(QStringLiteral("a.txt"), 5);
    world.drag("drop", outside, {file});
    EXPECT_FALSE(world.composer->stagedAttachment()) << "dropped beside the composer";

    // Being busy and being disabled are tested one at a time; `sending` is set back to false
    // before `enabled` goes, so that each flag is shown to block drops by itself.
    world.inputs.sending = true;
    world.apply();
    world.drag("enter", world.inside());
    EXPECT_FALSE(world.composer->isDragOver());
    world.dropFiles({file});
    EXPECT_FALSE(world.composer->stagedAttachment()) << "no drops while sending";
    world.inputs.sending = false;
    world.inputs.enabled = false;
    world.apply();
    world.dropFiles({file});
    EXPECT_FALSE(world.composer->stagedAttachment()) << "no drops while disabled";
    // Drops that are ignored stay silent. Messages are for a file that was dropped on a ready
    // composer and refused.
    EXPECT_TRUE(world.messages.isEmpty());
}

TEST(ConversationComposerAttachments, StagingASecondAttachmentDiscardsTheFirst)
{
    // The path of a staged attachment need not exist: "/x/one.png" is staged without a look at the
    // disk. The composer works with the name, size and path it is given.
    ComposerWorld world;
    int firstDiscards = 0;
    int secondDiscards = 0;
    world.composer->toggleEmojiPanel();
    world.composer->stageAttachment({QStringLiteral("one.png"), 10, QStringLiteral("/x/one.png")},
                                    true, [&] { ++firstDiscards; });
    EXPECT_EQ(world.composer->panel(), ImComposerPanel::none) << "staging closes the panel";
    world.composer->stageAttachment({QStringLiteral("two.pdf"), 1536, QStringLiteral("/x/two.pdf")},
                                    false, [&] { ++secondDiscards; });
    // The replaced attachment is discarded at once and the new one stays untouched, so each
    // discard callback runs once at most.
    EXPECT_EQ(firstDiscards, 1);
    EXPECT_EQ(secondDiscards, 0);
    EXPECT_EQ(world.composer->attachmentPreview()->nameText(), QStringLiteral("two.pdf"));
    // 1536 / 1024 = 1.5. The thumbnail shows the file look because the second argument said it is
    // no picture.
    EXPECT_EQ(world.composer->attachmentPreview()->sizeText(), QStringLiteral("1.5 KB"));
    EXPECT_EQ(world.composer->attachmentPreview()->thumbnail()->look(),
              ComposerAttachmentThumbnail::Look::file);

    QTest::mouseClick(world.composer->attachmentPreview()->removeButton(), Qt::LeftButton);
    EXPECT_EQ(secondDiscards, 1);
    EXPECT_FALSE(world.composer->stagedAttachment());
}

namespace {
// Stands in for the page's submit handler. It is a free function because a coroutine keeps its
// parameters in its own frame, whereas the captures of a lambda coroutine live in the lambda
// object and can be gone when it resumes. `accept` is copied, so a later change does not touch an
// answer already under way.
QCoro::Task<bool> answer(ImMediaDraft draft, QList<ImMediaDraft> *seen, bool accept)
{
    seen->append(std::move(draft));
    co_return accept;
}
} // namespace

TEST(ConversationComposerAttachments, ARefusedSubmissionKeepsThePreviewAndAnAcceptedOneHandsItOver)
{
    ComposerWorld world;
    QList<ImMediaDraft> submitted;
    bool accept = false;
    // `accept` is captured by reference, so setting it below changes the next answer without
    // another apply().
    world.inputs.onSubmitMedia = [&](ImMediaDraft draft) {
        return answer(std::move(draft), &submitted, accept);
    };
    world.apply();
    int discards = 0;
    const QString path = world.file(QStringLiteral("p.png"), 10);
    world.composer->stageAttachment({QStringLiteral("p.png"), 10, path}, true, [&] { ++discards; });

    // The answer comes from an awaited task, so the preview can be checked only after the drain. A
    // refusal must change nothing: same attachment, still visible, not discarded.
    QTest::mouseClick(world.composer->attachmentPreview()->sendButton(), Qt::LeftButton);
    drainUntilIdle();
    ASSERT_EQ(submitted.size(), 1);
    EXPECT_EQ(submitted[0].kind, ImMessageKind::image);
    EXPECT_EQ(submitted[0].source.path, path);
    EXPECT_TRUE(world.composer->stagedAttachment()) << "refused: kept for another try";
    EXPECT_TRUE(world.composer->attachmentPreview()->isVisible());
    EXPECT_EQ(discards, 0);

    accept = true;
    QTest::mouseClick(world.composer->attachmentPreview()->sendButton(), Qt::LeftButton);
    drainUntilIdle();
    ASSERT_EQ(submitted.size(), 2);
    EXPECT_FALSE(world.composer->stagedAttachment());
    EXPECT_EQ(discards, 0) << "accepted: not discarded";
    // An accepted draft takes over the discard callback. The composer must no longer run it, and
    // release() is what finally brings the count from 0 to 1.
    submitted[1].release();
    EXPECT_EQ(discards, 1) << "the media draft releases it";

    world.inputs.sending = true;
    world.apply();
    world.composer->stageAttachment({QStringLiteral("p.png"), 10, path}, true);
    // Called directly and not through the button, so the method itself has to refuse while
    // `sending` is true.
    world.composer->sendStagedAttachment();
    drainUntilIdle();
    EXPECT_EQ(submitted.size(), 2) << "nothing is submitted while the page sends";
}

TEST(ConversationComposerAttachments, PicksThroughThePickerAndReportsItsFailures)
{
    struct Case
    {
        const char *name;
        ComposerAttachmentAction action;
        std::optional<ImBinarySource> picked;
        std::exception_ptr failure;
        QString message;
        bool staged;
        // How often the picker's discard() must have run by the time the pick is over, before the
        // test removes anything itself.
        int discarded;
    };
    const ImBinarySource small{QStringLiteral("x.jpg"), 100, QStringLiteral("/scratch/x.jpg")};
    // One byte over the limit: 28 * 1024 * 1024 + 1 = 29,360,129. The picture was already picked,
    // so refusing it must also discard it, hence the 1 in its row.
    const ImBinarySource huge{QStringLiteral("x.jpg"), 29360129, QStringLiteral("/scratch/x.jpg")};
    // Refused like the oversized picture but with 0 discards: a picked file is the user's own and
    // must not be deleted.
    const ImBinarySource empty{QStringLiteral("e.doc"), 0, QStringLiteral("/home/e.doc")};
    // For photos the exception's code chooses the message: denied access has its own text, and
    // another platform error has a general one. For files a platform error of any code tested here
    // is reported as missing access. An exception of another type gets a third text in both
    // branches. A cancelled pick is no failure and stays silent.
    const Case cases[] = {
        {"an image", ComposerAttachmentAction::gallery, small, {}, {}, true, 0},
        {"cancelled", ComposerAttachmentAction::gallery, std::nullopt, {}, {}, false, 0},
        {"too large an image",
         ComposerAttachmentAction::gallery,
         huge,
         {},
         QStringLiteral("图片不能超过 28 MB"),
         false,
         1},
        {"photos denied", ComposerAttachmentAction::gallery, std::nullopt,
         std::make_exception_ptr(PlatformException(QStringLiteral("photo_access_denied"), {})),
         QStringLiteral("没有照片访问权限，请在系统设置中开启"), false, 0},
        {"photos failing", ComposerAttachmentAction::gallery, std::nullopt,
         std::make_exception_ptr(PlatformException(QStringLiteral("failure"), {})),
         QStringLiteral("照片选择失败"), false, 0},
        {"anything else failing", ComposerAttachmentAction::gallery, std::nullopt,
         std::make_exception_ptr(std::runtime_error("decode")),
         QStringLiteral("图片选择失败，请检查权限后重试"), false, 0},
        {"a file", ComposerAttachmentAction::file, small, {}, {}, true, 0},
        {"an empty file",
         ComposerAttachmentAction::file,
         empty,
         {},
         QStringLiteral("文件文件不能为空"),
         false,
         0},
        {"files failing on the platform", ComposerAttachmentAction::file, std::nullopt,
         std::make_exception_ptr(PlatformException(QStringLiteral("failure"), {})),
         QStringLiteral("没有文件访问权限，请在系统设置中开启"), false, 0},
        {"files failing otherwise", ComposerAttachmentAction::file, std::nullopt,
         std::make_exception_ptr(std::runtime_error("io")),
         QStringLiteral("文件选择失败，请稍后重试"), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ComposerWorld world;
        // The script must be in place before the action starts, because the picker reads it when
        // it is called. A set failure wins over `next`.
        world.picker->next = c.picked;
        world.picker->failure = c.failure;
        world.composer->selectAttachmentAction(c.action);
        drainUntilIdle();
        EXPECT_EQ(world.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(world.composer->stagedAttachment().has_value(), c.staged);
        EXPECT_EQ(world.picker->discarded.size(), c.discarded);
        if (c.staged) {
            // "x.jpg" is used for both actions, so this shows that the chosen action decides about
            // picture or file, not the name.
            EXPECT_EQ(world.composer->stagedAttachment()->isImage,
                      c.action == ComposerAttachmentAction::gallery);
            world.composer->discardStagedAttachment();
            EXPECT_EQ(world.picker->discarded.size(),
                      c.action == ComposerAttachmentAction::gallery ? 1 : 0)
                << "only a picked picture's copy is ours to delete";
        }
    }
}

TEST(ConversationComposerReply, ANewReplyTargetFocusesTheFieldAndShowsWhoIsAnswered)
{
    ComposerWorld world;
    int cancels = 0;
    world.inputs.onCancelReply = [&] { ++cancels; };
    QWidget *field = world.composer->textField();
    QWidget *top = world.composer->window();
    // Moves the focus to the composer first, so a focused field afterwards can only come from the
    // new target. This first apply() also hands over `onCancelReply`, set just above.
    const auto focusedAfter = [&](std::optional<ImReplyReference> target) {
        world.composer->setFocus();
        world.inputs.replyTarget = std::move(target);
        world.apply();
        drainUntilIdle();
        return top->focusWidget() == field;
    };

    // The name arrives with spaces around it and the title shows it trimmed.
    EXPECT_TRUE(focusedAfter(reply("m1", QStringLiteral("  张三 "))));
    EXPECT_EQ(world.composer->replyBar()->titleText(), QStringLiteral("回复 张三"));
    EXPECT_EQ(world.composer->replyBar()->previewText(), QStringLiteral("明天见 第二行"));
    // Targets are compared by message id. The name differs in its spaces from the first call, yet
    // "m1" is still the same target, so a page that applies its inputs again does not pull the
    // focus back.
    EXPECT_FALSE(focusedAfter(reply("m1", QStringLiteral("张三")))) << "the same message";
    // A name of spaces counts as none, and the title falls back to the user id.
    EXPECT_TRUE(focusedAfter(reply("m2", QStringLiteral(" "))));
    EXPECT_EQ(world.composer->replyBar()->titleText(), QStringLiteral("回复 im_zhang"));
    // Clearing the target hides the bar but must not take the focus.
    EXPECT_FALSE(focusedAfter(std::nullopt));
    EXPECT_FALSE(world.composer->replyBar()->isVisible());

    world.inputs.replyTarget = reply("m3");
    world.apply();
    QTest::mouseClick(world.composer->replyBar()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
}

TEST(ConversationComposerEmoji, InsertsAndDeletesWholeEmojiThroughTheController)
{
    ComposerWorld world;
    const QList<ConversationEmoji> &emojis = conversationEmojis();
    ASSERT_EQ(emojis.size(), 48);
    EXPECT_EQ(emojis.first().emoji, QStringLiteral("😊"));
    EXPECT_EQ(emojis.last().name, QStringLiteral("咖啡"));
    // The heart is two UTF-16 units, U+2764 and the variation selector U+FE0F, which makes it a
    // good test for whole-emoji deletion.
    EXPECT_EQ(emojis[32].emoji, QStringLiteral("❤️"));

    // The cursor sits between "a" and "b", so the emoji must go in at the cursor and not at the
    // end.
    world.controller.setValue({QStringLiteral("ab"), TextSelection::collapsed(1), {}});
    world.composer->toggleEmojiPanel();
    ConversationEmojiPanel *panel = world.composer->emojiPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->emojiButtons()[32]->toolTip(), QStringLiteral("爱心"));
    EXPECT_EQ(panel->emojiButtons()[32]->accessibleName(), QStringLiteral("爱心"));
    QTest::mouseClick(panel->emojiButtons()[32], Qt::LeftButton);
    EXPECT_EQ(world.controller.text(), QStringLiteral("a❤️b"));
    EXPECT_EQ(world.composer->textField()->toPlainText(), QStringLiteral("a❤️b"));
    // The cursor is at 3 after the insertion: 1 plus two units. Deleting one unit would leave a
    // bare U+2764 behind, so both have to go.
    QTest::mouseClick(panel->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(world.controller.text(), QStringLiteral("ab")) << "the emoji and its selector go";

    world.inputs.sending = true;
    world.apply();
    // The panel is still open here, so the edit has to be refused while sending even if a button
    // is clicked.
    QTest::mouseClick(panel->emojiButtons()[0], Qt::LeftButton);
    EXPECT_EQ(world.controller.text(), QStringLiteral("ab")) << "no edits while sending";

    world.inputs.sending = false;
    world.apply();
    QTest::mouseClick(panel->keyboardButton(), Qt::LeftButton);
    drainUntilIdle();
    EXPECT_EQ(world.composer->panel(), ImComposerPanel::none);
    EXPECT_EQ(world.composer->window()->focusWidget(), world.composer->textField());

    world.composer->toggleEmojiPanel();
    // The field is read-only while the panel is open, and closing the panel has to undo that or
    // the user could not type again.
    ASSERT_TRUE(world.composer->textField()->isReadOnly());
    // Clicks go to the viewport because a text edit is a scroll area, and its viewport is the
    // widget that receives the mouse.
    QTest::mouseClick(world.composer->textField()->viewport(), Qt::LeftButton);
    drainUntilIdle();
    EXPECT_EQ(world.composer->panel(), ImComposerPanel::none) << "a click in the field";
    EXPECT_FALSE(world.composer->textField()->isReadOnly());

    world.composer->toggleEmojiPanel();
    world.inputs.enabled = false;
    world.apply();
    EXPECT_EQ(world.composer->panel(), ImComposerPanel::none) << "disabling closes the panel";

    world.inputs.enabled = true;
    world.apply();
    ConversationComposerDismissSignal dismiss;
    world.inputs.dismissSignal = &dismiss;
    // The composer has to be given the signal before fire(), or nobody would be listening.
    world.apply();
    world.composer->toggleEmojiPanel();
    dismiss.fire();
    EXPECT_EQ(world.composer->panel(), ImComposerPanel::none);
}

TEST(ConversationComposerEmoji, ThePanelOpensAtTheFallbackHeightWithinTheCap)
{
    ComposerWorld world;
    // The expected heights fit the window height less 180, held between 0 and 264: 444 - 180 = 264
    // is the last full height, 400 - 180 = 220 is cut, and 150 - 180 is negative and becomes 0.
    const struct
    {
        int windowHeight;
        int expected;
    } cases[] = {{820, 264}, {444, 264}, {400, 220}, {150, 0}};
    for (const auto &c : cases) {
        world.scope->resize(600, c.windowHeight);
        EXPECT_EQ(world.composer->panelHeight(), c.expected) << c.windowHeight;
    }
}

TEST(ConversationComposerText, FollowsTheControllerBothWaysAndDrawsMentionsOutsideTheText)
{
    ComposerWorld world;
    ComposerTextEdit *field = world.composer->textField();
    QTest::keyClicks(field, QStringLiteral("hi @b"));
    // In "hi @b" the @ is at index 3 and the cursor at 5, which gives the query from 3 to 5 with
    // the text "b".
    ASSERT_EQ(world.controller.activeQuery(),
              (ConversationMentionQuery{3, 5, QStringLiteral("b")}));
    // Replaces that range with "@Bob" and a space. The text grows from 5 to 8 characters, and the
    // cursor has to follow to 8 so that typing goes on after the mention.
    ASSERT_TRUE(world.controller.selectMention(
        {7, QStringLiteral("Bob"), {}, {}, QStringLiteral("im_bob")}));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("hi @Bob "));
    EXPECT_EQ(field->textCursor().position(), 8);

    // Reads the formats laid over the first block's layout, not the character formats of the
    // document. One block is enough because the text has a single line.
    const auto mentionFormats = [&] {
        QList<QTextLayout::FormatRange> found;
        for (const QTextLayout::FormatRange &range :
             field->document()->firstBlock().layout()->formats()) {
            if (range.format.foreground().color() == QColor(0x23, 0x7B, 0x5B))
                found.append(range);
        }
        return found;
    };
    ASSERT_EQ(mentionFormats().size(), 1);
    // Covers "@Bob" from 3 to 6; the space after it is not part of the mention.
    EXPECT_EQ(mentionFormats()[0].start, 3);
    EXPECT_EQ(mentionFormats()[0].length, 4);
    EXPECT_EQ(field->toHtml().contains(QStringLiteral("237b5b"), Qt::CaseInsensitive), false)
        << "the highlight is not part of the document";

    // The first Backspace removes the space at 7 and leaves the mention whole. The second cuts
    // into "@Bob", so the mention is dropped and its colour goes with it, while "@Bo" stays as
    // plain text.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(world.controller.mentions().size(), 1) << "only the space went";
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(world.controller.text(), QStringLiteral("hi @Bo"));
    EXPECT_TRUE(world.controller.mentions().isEmpty());
    EXPECT_TRUE(mentionFormats().isEmpty());

    world.controller.clear();
    EXPECT_EQ(field->toPlainText(), QString());
}

TEST(ConversationComposerLayout, ShowsSendOrTheAttachmentMenuAndNamesEveryControl)
{
    ComposerWorld world;
    // With nothing to send the attachment menu takes the place of the send button; once the page
    // sets `canSendText` they swap.
    EXPECT_FALSE(world.composer->sendButton()->isVisible());
    ASSERT_TRUE(world.composer->attachmentMenuButton()->isVisible());
    const QList<OrvatPopupMenuItem> items = world.composer->attachmentMenuButton()->items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].label, QStringLiteral("图片"));
    EXPECT_EQ(items[1].label, QStringLiteral("文件"));

    world.inputs.canSendText = true;
    world.inputs.imagesEnabled = false;
    world.apply();
    EXPECT_TRUE(world.composer->sendButton()->isVisible());
    EXPECT_FALSE(world.composer->attachmentMenuButton()->isVisible());
    // Turning pictures off disables the first item but keeps it in the list, so the item order
    // does not shift.
    EXPECT_FALSE(world.composer->attachmentMenuButton()->items()[0].enabled);
    QTest::mouseClick(world.composer->sendButton(), Qt::LeftButton);
    EXPECT_EQ(world.sends, 1);

    world.inputs.sending = true;
    world.apply();
    // `canSendText` is still true here, so `sending` has to win over it.
    EXPECT_FALSE(world.composer->sendButton()->isVisible()) << "a spinner stands in";
    EXPECT_FALSE(world.composer->emojiButton()->isEnabled());

    const QString hint = QStringLiteral("输入消息… Enter 发送 · Shift+Enter 换行 · Esc 关闭/取消");
    EXPECT_EQ(world.composer->textField()->placeholderText(), hint);
    QAccessibleInterface *field =
        QAccessible::queryAccessibleInterface(world.composer->textField());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(QAccessible::Name), hint);

    // Brings up the attachment preview, the reply bar and the emoji panel together, so the loop
    // below meets their buttons too.
    world.composer->stageAttachment({QStringLiteral("a.txt"), 1, QStringLiteral("/a.txt")}, false);
    world.inputs.replyTarget = reply("m1", QStringLiteral("张三"));
    world.inputs.sending = false;
    world.apply();
    world.composer->toggleEmojiPanel();
    for (QAbstractButton *button : world.composer->findChildren<QAbstractButton *>()) {
        // Visibility is judged relative to the composer, so hidden controls are skipped. Every
        // other button must have a name for screen readers, which matters for those showing just
        // an icon.
        if (!button->isVisibleTo(world.composer))
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty())
            << button->objectName().toStdString() << " " << button->text().toStdString();
    }
}

TEST(ComposerAttachmentRules, FormatsSizesAndLimitsAndTellsPicturesByName)
{
    // Whole megabytes are written without decimals, others with one: 1,572,864 / 1,048,576 = 1.5.
    // A limit of 1000 bytes is about 0.001 MB and rounds to "0.0 MB".
    EXPECT_EQ(formatComposerLimit(29360128), QStringLiteral("28 MB"));
    EXPECT_EQ(formatComposerLimit(104857600), QStringLiteral("100 MB"));
    EXPECT_EQ(formatComposerLimit(1572864), QStringLiteral("1.5 MB"));
    EXPECT_EQ(formatComposerLimit(1000), QStringLiteral("0.0 MB"));

    // The unit is chosen before rounding: 1,048,575 is one byte short of a megabyte, so it stays
    // in KB and shows as "1024.0 KB".
    const struct
    {
        qint64 bytes;
        const char *shown;
    } sizes[] = {{0, "0 B"},           {1023, "1023 B"},       {1024, "1.0 KB"},
                 {1536, "1.5 KB"},     {1048575, "1024.0 KB"}, {1048576, "1.0 MB"},
                 {31457280, "30.0 MB"}};
    for (const auto &s : sizes) {
        EXPECT_EQ(formatComposerAttachmentSize(s.bytes), QString::fromLatin1(s.shown)) << s.bytes;
    }

    // The last extension decides, in upper or lower case. ".png" counts although nothing stands
    // before the dot, while "png" has no dot and "a.png.txt" ends in another extension.
    for (const char *name : {"PHOTO.JPG", "a.jpeg", "b.Png", "c.heic", "d.HEIF", "e.webp", "f.gif",
                             "g.bmp", "h.avif", ".png"}) {
        EXPECT_TRUE(isComposerImageName(QString::fromLatin1(name))) << name;
    }
    for (const char *name : {"a.png.txt", "png", "a.jpgx", "a.svg", "a.tiff", "a"}) {
        EXPECT_FALSE(isComposerImageName(QString::fromLatin1(name))) << name;
    }

    const ImMessageConfig config;
    const ImBinarySource at{QStringLiteral("a.png"), 29360128, {}};
    EXPECT_EQ(composerAttachmentRefusal(at, QStringLiteral("图片"), config.imageMaxBytes),
              std::nullopt)
        << "the limit itself is allowed";
    // A negative size is refused like an empty file. The message puts the given label before its
    // fixed wording, which is why the word for "file" appears twice.
    EXPECT_EQ(composerAttachmentRefusal({QStringLiteral("a"), -1, {}}, QStringLiteral("文件"),
                                        config.fileMaxBytes),
              QStringLiteral("文件文件不能为空"));
    // 104,857,601 is one byte over 100 * 1024 * 1024, so with the check above the limit is pinned
    // from both sides.
    EXPECT_EQ(composerAttachmentRefusal({QStringLiteral("a"), 104857601, {}},
                                        QStringLiteral("文件"), config.fileMaxBytes),
              QStringLiteral("文件不能超过 100 MB"));
}

// Mostly makes pictures for a person: what is asserted is that the emoji panel is open and that
// the first set was saved. The steps build on each other, so their order decides what each picture
// shows.
TEST(ConversationComposerLayout, SnapshotsForALook)
{
    applyAppTheme();
    ComposerWorld world;
    world.controller.setText(QStringLiteral("明天下午三点见 @张三 😊"));
    world.inputs.canSendText = true;
    world.inputs.replyTarget = reply("m1", QStringLiteral("张三"));
    world.apply();
    world.composer->stageAttachment(
        {QStringLiteral("季度报告.pdf"), 1536000, QStringLiteral("/x/季度报告.pdf")}, false);
    world.scope->resize(420, 820);
    drainUntilIdle();
    world.composer->emojiButton()->setFocus();
    world.composer->toggleEmojiPanel();
    drainUntilIdle();
    ASSERT_EQ(world.composer->panel(), ImComposerPanel::emoji);
    const QString folder = saveSnapshots(*world.scope, QStringLiteral("conversation_composer"));
    EXPECT_FALSE(folder.isEmpty());

    // Clears the preview and the emoji panel from the first picture, so the next one shows five
    // lines of text with the mention panel.
    world.composer->discardStagedAttachment();
    world.composer->showKeyboard();
    world.controller.setText(QStringLiteral("第一行\n第二行\n第三行\n第四行\n第五行"));
    // Fills the mention panel directly, without an @ query in the text, so the members need no
    // page to supply them.
    world.composer->mentionPanel()->setInputs(
        {true,
         false,
         {{1, QStringLiteral("老王"), QStringLiteral("owner"), {}, QStringLiteral("im_1")},
          {2, QStringLiteral("小李"), QStringLiteral("member"), {}, QStringLiteral("im_2")}},
         std::nullopt,
         {},
         {}});
    drainUntilIdle();
    saveSnapshots(*world.scope, QStringLiteral("conversation_composer_lines"));
    // No drop or exit follows, so the drag overlay is still up when the picture is taken.
    world.drag("enter", world.inside());
    saveSnapshots(*world.scope, QStringLiteral("conversation_composer_drag"));
}
