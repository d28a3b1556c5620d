// The sheets the group settings edits open over the page: the name editor's
// counter and bounds, the notice editor, and the remark sheet, each with the
// field key screen readers and tests find it by.

#include "app/pages/chat_group_settings/chat_group_settings_edits_ui.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/support/task_probe.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

using Answer = test::TaskProbe<std::optional<QString>>;

// Opens the edit sheets over the page of an overlay window and finds their parts by object name or
// by visible text. Answers are collected by a task probe, which is not done for as long as its
// sheet is open.
class ChatGroupSettingsEditsUiTest : public test::OverlayTestWindow
{
protected:
    ChatGroupSettingsEditsUi ui;

    void SetUp() override
    {
        // The base goes first because the window and the page used below belong to it.
        OverlayTestWindow::SetUp();
        window.resize(420, 760);
        window.show();
        ui = makeChatGroupSettingsEditsUi(page);
    }
    template <typename W> W *find(const QString &key) { return window.findChild<W *>(key); }
    // Finds a button by its exact text. Hidden ones are passed over, so a button that is in the
    // window but not on show can't be picked; the result is null when nothing matches.
    QPushButton *button(const QString &text)
    {
        for (QPushButton *b : window.findChildren<QPushButton *>()) {
            if (b->text() == text && b->isVisible())
                return b;
        }
        return nullptr;
    }
    // True if a visible label has exactly this text; a label that merely contains it doesn't
    // count.
    bool shows(const QString &text)
    {
        for (QLabel *label : window.findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisible())
                return true;
        }
        return false;
    }
};

TEST_F(ChatGroupSettingsEditsUiTest, TheNameSheetCountsAndConfirmsOnlyOneToThirtyCharacters)
{
    Answer answer(ui.editName(QStringLiteral("读书会")));
    advance(300ms);
    auto *field = find<QLineEdit>(QStringLiteral("edit_chat_group_name_input"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("读书会"));
    EXPECT_EQ(field->accessibleName(), QStringLiteral("修改群昵称"));
    EXPECT_TRUE(shows(QStringLiteral("修改群昵称")));
    auto *counter = find<QLabel>(QStringLiteral("edit_chat_group_name_counter"));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->text(), QStringLiteral("3/30"));
    QPushButton *confirm = button(QStringLiteral("确定"));
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(button(QStringLiteral("取消")), nullptr);
    EXPECT_TRUE(confirm->isEnabled());
    snapshot(QStringLiteral("chat_group_name_sheet"));

    // The counter shows the raw length, while the button goes by the trimmed one. Thirty letters
    // between two spaces read "32/30" and are still accepted, and three spaces read "3/30" but
    // trim to nothing and are refused.
    const struct
    {
        QString text;
        QString counter;
        bool enabled;
    } cases[] = {
        {QString(30, QLatin1Char('n')), QStringLiteral("30/30"), true},
        {QString(31, QLatin1Char('n')), QStringLiteral("31/30"), false},
        {QStringLiteral("   "), QStringLiteral("3/30"), false},
        // Spaces round a full name are not counted against it.
        {QStringLiteral(" ") + QString(30, QLatin1Char('n')) + QStringLiteral(" "),
         QStringLiteral("32/30"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Selecting everything makes the typed text replace the previous case instead of adding to
        // it.
        field->selectAll();
        QTest::keyClicks(field, c.text);
        EXPECT_EQ(counter->text(), c.counter);
        EXPECT_EQ(confirm->isEnabled(), c.enabled);
    }
    field->selectAll();
    QTest::keyClicks(field, QString(31, QLatin1Char('n')));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(answer.done()) << "Enter does not pass a name that is too long";

    // Removes one of the 31 letters, which brings the name to the limit of 30 and lets the confirm
    // button pass it.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(answer.done());
    EXPECT_EQ(answer.value(), std::optional<QString>(QString(30, QLatin1Char('n'))));
}

TEST_F(ChatGroupSettingsEditsUiTest, TheNoticeSheetPublishesTheTrimmedNoticeAndCancelGivesNothing)
{
    // Starts without a notice, so there is nothing to publish and the button is disabled until
    // text is typed.
    Answer published(ui.editNotice(QString()));
    advance(300ms);
    auto *field = find<QPlainTextEdit>(QStringLiteral("edit_chat_group_notice_input"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("请输入群公告"));
    EXPECT_EQ(field->accessibleName(), QStringLiteral("请输入群公告"));
    EXPECT_TRUE(shows(QStringLiteral("编辑群公告")));
    QPushButton *publish = button(QStringLiteral("发布"));
    ASSERT_NE(publish, nullptr);
    EXPECT_FALSE(publish->isEnabled());

    QTest::keyClicks(field, QStringLiteral("  Saturday 3pm  "));
    EXPECT_TRUE(publish->isEnabled());
    snapshot(QStringLiteral("chat_group_notice_sheet"));
    QTest::mouseClick(publish, Qt::LeftButton);
    ASSERT_TRUE(published.done());
    // The two spaces at either end are dropped, and the one inside the text stays.
    EXPECT_EQ(published.value(), std::optional<QString>(QStringLiteral("Saturday 3pm")));
    // Lets the first sheet finish closing. The second has a field with the same object name, and
    // the lookup below must find the new one.
    finishTransitions();

    Answer cancelled(ui.editNotice(QStringLiteral("旧公告")));
    advance(300ms);
    field = find<QPlainTextEdit>(QStringLiteral("edit_chat_group_notice_input"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("旧公告"));
    QTest::mouseClick(button(QStringLiteral("取消")), Qt::LeftButton);
    ASSERT_TRUE(cancelled.done());
    // Cancelling gives no value at all, not the old text, so a caller can tell it from publishing
    // an unchanged notice.
    EXPECT_EQ(cancelled.value(), std::nullopt);
}

TEST_F(ChatGroupSettingsEditsUiTest, TheRemarkSheetIsTheGroupsWithItsExplanation)
{
    Answer answer(ui.editRemark(QStringLiteral("书友")));
    advance(300ms);
    auto *field = find<QLineEdit>(QStringLiteral("edit_chat_group_remark_input"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("书友"));
    EXPECT_TRUE(shows(QStringLiteral("修改群备注")));
    EXPECT_TRUE(shows(QStringLiteral("修改群备注仅自己可见，更方便识别群聊用途")));

    // Unlike a group name, a remark may be empty, and Enter accepts it. The answer then holds an
    // empty string, which is different from the missing value that a cancelled sheet gives.
    field->clear();
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(answer.done());
    EXPECT_EQ(answer.value(), std::optional<QString>(QString())) << "an empty remark clears it";
}

} // namespace
} // namespace orvat
