/*
 * Checks the follow button in its two independent states, following and busy. The helper sets both
 * before placing the button, and the tests then read its label, colours, size and accessible data
 * and look at rendered pixels. Busy must change neither size nor label text, only hide the label
 * and refuse presses until it is switched off again.
 */
#include "app/components/post/post_follow_button.h"
#include "tests/app/components/common/image/image_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvat {
namespace {

class PostFollowButtonTest : public test::ImageTestWindow
{
protected:
    // State comes before placement: the label differs between the two following states, and the
    // size is taken from sizeHint() at that moment.
    PostFollowButton *button(bool following, bool busy)
    {
        auto *shown = new PostFollowButton;
        shown->setFollowing(following);
        shown->setBusy(busy);
        return place(shown, {20, 20, shown->sizeHint().width(), shown->sizeHint().height()});
    }
    // Qt keeps one interface for each object and owns it, so the result is not deleted and goes on
    // reflecting the button's current state.
    static QAccessibleInterface *accessible(QWidget *w)
    {
        return QAccessible::queryAccessibleInterface(w);
    }
};

TEST_F(PostFollowButtonTest, LabelAndColoursFollowTheState)
{
    struct Case
    {
        bool following;
        const char *label;
        QColor fill;
        QColor text;
    };
    // The labels are UTF-8 bytes in plain string literals, which is why they are read with
    // fromUtf8() and not with fromLatin1().
    const Case cases[] = {
        {false, "关注", QColor(0x1E, 0x5E, 0x44), Qt::white},
        {true, "已关注", QColor(0xE8, 0xF2, 0xED), QColor(0x1E, 0x5E, 0x44)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        PostFollowButton *shown = button(c.following, false);
        EXPECT_EQ(shown->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(shown->fillColor(), c.fill);
        EXPECT_EQ(shown->textColor(), c.text);
        EXPECT_EQ(accessible(shown)->text(QAccessible::Name), QString::fromUtf8(c.label));
        EXPECT_EQ(shown->height(), 32) << "the theme's follow-button sizing";
        const QImage image = test::renderWidget(*shown, 1);
        // Halfway across and 3 pixels from the top is inside the fill, yet away from the corners
        // and above the label of a 32 pixel high button.
        EXPECT_EQ(image.pixelColor(image.width() / 2, 3), c.fill) << "filled";
        delete shown;
    }
}

TEST_F(PostFollowButtonTest, BusyKeepsTheWidthHidesTheLabelAndTakesNoPress)
{
    for (const bool following : {false, true}) {
        SCOPED_TRACE(following);
        PostFollowButton *shown = button(following, false);
        const QSize idle = shown->sizeHint();
        QSignalSpy clicked(shown, &QPushButton::clicked);

        shown->setBusy(true);
        EXPECT_EQ(shown->sizeHint(), idle) << "the width never jumps";
        EXPECT_EQ(shown->text(), following ? QStringLiteral("已关注") : QStringLiteral("关注"));
        // Only the fill and the spinner: no pixel of the label's colour
        // outside the spinner's middle.
        const QImage image = test::renderWidget(*shown, 1);
        int labelPixels = 0;
        for (int x = 0; x < image.width(); ++x) {
            // Skips 9 columns on either side of the middle one: in an image 64 wide that is x from
            // 23 to 41. The spinner may use the label's colour there, so those pixels say nothing
            // about the label.
            if (std::abs(x - image.width() / 2) < 10)
                continue; // the spinner
            for (int y = 0; y < image.height(); ++y)
                labelPixels += image.pixelColor(x, y) == shown->textColor();
        }
        EXPECT_EQ(labelPixels, 0) << "the label is transparent while busy";

        // This click has to be lost, not postponed. The count is 0 while busy and exactly 1 after
        // the later click, so nothing was kept back.
        click(shown);
        QAccessibleInterface *a = accessible(shown);
        EXPECT_TRUE(a->state().busy);
        EXPECT_EQ(a->text(QAccessible::Name), shown->text()) << "named by its label still";
        EXPECT_TRUE(a->actionInterface()->actionNames().isEmpty() ||
                    !a->actionInterface()->actionNames().contains(
                        QAccessibleActionInterface::pressAction()));
        EXPECT_EQ(clicked.count(), 0);

        shown->setBusy(false);
        // The interface obtained while busy is asked again, which shows that it reads the state
        // live.
        EXPECT_FALSE(a->state().busy);
        click(shown);
        EXPECT_EQ(clicked.count(), 1);
        delete shown;
    }
}

} // namespace
} // namespace orvat
