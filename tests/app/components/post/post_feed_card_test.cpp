/*
 * Checks the layout, the texts and the tap behaviour of the feed card apart from its real parts.
 * Plain widgets of fixed height stand where the author line, the grid and the actions go, so a
 * difference in card height can only come from the title, body and footnote. Tests either compare
 * such heights, compare positions, or count the card's tapped signal after clicks, a key press and
 * an accessible action. Texts go through setTexts(), which can be called again on the same card.
 */
#include "app/components/post/post_feed_card.h"
#include "tests/app/components/common/image/image_test_window.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// Long enough to need two lines at a card width of 300, which the line limit test relies on.
const QString kLongTitle = QStringLiteral(
    "周末去山里走了一圈，拍到了很多好看的云和一只不怕人的小松鼠，顺便记录一下路线和补给点，"
    "给想去的朋友参考");
const QString kLongBody =
    QStringLiteral("早上七点从山脚出发，沿着溪边的石阶一路往上，大概两个小时到达第一个观景台。"
                   "这里风很大，记得带一件外套。再往上走一个小时就是山顶，山顶有一家小卖部，"
                   "可以买到水和泡面。下山建议走另一条路，风景更好，但是台阶比较陡，注意膝盖。"
                   "全程大约六个小时，适合有一点体力基础的朋友。");

// A part of fixed height standing in for the author line, the grid or the actions.
QWidget *part(int height, const char *name)
{
    auto *w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    w->setFixedHeight(height);
    return w;
}

class PostFeedCardTest : public test::ImageTestWindow
{
protected:
    // Texts are set before the height is asked for, since heightForWidth() depends on which of
    // them are shown and how they wrap. The parts always add up to 200 pixels: 44, 120 and 36.
    PostFeedCard *card(QString title, QString body, std::optional<QString> footnote,
                       int width = 390)
    {
        auto *shown = new PostFeedCard(part(44, "header"), part(120, "media"), part(36, "actions"));
        shown->setTexts(std::move(title), std::move(body), std::move(footnote));
        return place(shown, {0, 0, width, shown->heightForWidth(width)});
    }
};

TEST_F(PostFeedCardTest, BlankTextsAreNotShownAndShownOnesAreTrimmed)
{
    struct Case
    {
        const char *what;
        QString title;
        QString body;
        std::optional<QString> footnote;
        // The expected texts double as the expected visibility: an empty one means that the label
        // is not shown at all.
        QString shownTitle;
        QString shownBody;
        QString shownFootnote;
    };
    // The blanks cover spaces, tabs and line breaks, and a missing footnote is tested beside a
    // blank one. Both must end in the same hidden state.
    const Case cases[] = {
        {"all three, blanks around", QStringLiteral("  标题 "), QStringLiteral("\n正文\n"),
         QStringLiteral(" 来自 跑步社 "), QStringLiteral("标题"), QStringLiteral("正文"),
         QStringLiteral("来自 跑步社")},
        {"blank title",
         QStringLiteral(" \t "),
         QStringLiteral("正文"),
         std::nullopt,
         {},
         QStringLiteral("正文"),
         {}},
        {"empty body, blank footnote",
         QStringLiteral("标题"),
         QString(),
         QStringLiteral(" \n "),
         QStringLiteral("标题"),
         {},
         {}},
        {"nothing", QString(), QString(), std::nullopt, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PostFeedCard *shown = card(c.title, c.body, c.footnote);
        EXPECT_EQ(shown->titleShown(), !c.shownTitle.isEmpty());
        EXPECT_EQ(shown->bodyShown(), !c.shownBody.isEmpty());
        EXPECT_EQ(shown->footnoteShown(), !c.shownFootnote.isEmpty());
        EXPECT_EQ(shown->titleText(), c.shownTitle);
        EXPECT_EQ(shown->bodyText(), c.shownBody);
        EXPECT_EQ(shown->footnoteText(), c.shownFootnote);
        delete shown;
    }
}

TEST_F(PostFeedCardTest, AHiddenTextTakesNoSpaceAndLongTextsStopAtTheirLineLimits)
{
    // The height without any text is the baseline. It is measured at 390 and still serves the
    // cards of width 300, as parts of fixed height do not depend on the width.
    const int bare = card(QString(), QString(), std::nullopt)->height();
    EXPECT_EQ(card(QStringLiteral("   "), QStringLiteral(" "), QStringLiteral(" "))->height(), bare)
        << "blank texts leave no gap";

    const int oneLineTitle = card(QStringLiteral("标题"), QString(), std::nullopt)->height();
    const int longTitle = card(kLongTitle, QString(), std::nullopt, 300)->height();
    // Three times the text at the same width must give the same height, which is only possible if
    // the title is cut at its limit. The body is tested the same way with its text doubled.
    const int longerTitle =
        card(kLongTitle + kLongTitle + kLongTitle, QString(), std::nullopt, 300)->height();
    EXPECT_GT(oneLineTitle, bare);
    EXPECT_GT(longTitle, oneLineTitle) << "two lines at this width";
    EXPECT_EQ(longerTitle, longTitle) << "the title stops at two lines";

    const int longBody = card(QString(), kLongBody, std::nullopt, 300)->height();
    const int longerBody = card(QString(), kLongBody + kLongBody, std::nullopt, 300)->height();
    EXPECT_EQ(longerBody, longBody) << "the body stops at three lines";
    // The very text that fills the body is used as footnote at the same width, so the smaller
    // growth comes from the footnote's own limit and style, not from shorter content.
    const int footnote = card(QString(), QString(), kLongBody, 300)->height();
    EXPECT_LT(footnote - bare, longBody - bare) << "the footnote is one line";
}

TEST_F(PostFeedCardTest, PartsAreStackedInOrderInsideTheCard)
{
    PostFeedCard *shown =
        card(QStringLiteral("标题"), QStringLiteral("正文"), QStringLiteral("来自 跑步社"));
    // geometry() is relative to the parent, so these tops are comparable as long as texts and
    // parts sit in the same parent. An unknown name would yield a null pointer here.
    const auto top = [&](const char *name) {
        return shown->findChild<QWidget *>(QString::fromLatin1(name))->geometry().top();
    };
    EXPECT_LT(top("header"), top("post_card_title"));
    EXPECT_LT(top("post_card_title"), top("post_card_body"));
    EXPECT_LT(top("post_card_body"), top("media"));
    EXPECT_LT(top("media"), top("post_card_footnote"));
    EXPECT_LT(top("post_card_footnote"), top("actions"));
    const QRect actions = shown->actions()->geometry();
    // QRect::bottom() is top plus height minus 1, so a part that ends exactly with the card still
    // passes.
    EXPECT_LE(actions.bottom(), shown->height()) << "the height for the width holds every part";
    EXPECT_GT(actions.width(), 300);
}

TEST_F(PostFeedCardTest, TheWholeCardIsOneTapTargetButItsPartsKeepTheirOwnTaps)
{
    // A real button is used as the actions part because it accepts the mouse press, whereas a
    // plain widget lets it pass on to its parent. There is no media part, which the card has to
    // accept.
    auto *button = new QPushButton(QStringLiteral("赞"));
    button->setFixedHeight(36);
    auto *shown = new PostFeedCard(part(44, "header"), nullptr, button);
    shown->setTexts(QStringLiteral("标题"), QStringLiteral("正文"), std::nullopt);
    place(shown, {0, 0, 390, shown->heightForWidth(390)});
    QSignalSpy tapped(shown, &PostFeedCard::tapped);

    click(shown->findChild<QWidget *>(QStringLiteral("post_card_body")));
    EXPECT_EQ(tapped.count(), 1) << "a tap on the text is a tap on the card";
    // The header is a plain widget here and does nothing with the click, so the card receives it
    // and the count goes to 2.
    click(shown->header());
    EXPECT_EQ(tapped.count(), 2);
    click(button);
    EXPECT_EQ(tapped.count(), 2) << "the button took its own tap";

    // Keyboard use needs the focus on the card itself; Return then counts as the third tap, and
    // the accessible press below as the fourth.
    shown->setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Return);
    EXPECT_EQ(tapped.count(), 3);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(shown);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("标题"));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(tapped.count(), 4) << "the accessible press is a tap";
}

TEST_F(PostFeedCardTest, APooledCardMovesToAnotherPostBySettingNewTexts)
{
    PostFeedCard *shown =
        card(QStringLiteral("第一篇"), QStringLiteral("正文"), QStringLiteral("脚注"));
    // Title and footnote were visible before and have to disappear, while the body is replaced.
    // The accessible name was the title and must fall back to the body, the first text that is
    // left.
    shown->setTexts(QString(), QStringLiteral("第二篇的正文"), std::nullopt);
    EXPECT_FALSE(shown->titleShown());
    EXPECT_FALSE(shown->footnoteShown());
    EXPECT_EQ(shown->bodyText(), QStringLiteral("第二篇的正文"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(shown)->text(QAccessible::Name),
              QStringLiteral("第二篇的正文"))
        << "the name follows the text shown first";
}

} // namespace
} // namespace orvat
