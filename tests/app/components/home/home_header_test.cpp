/*
 * Checks the header's title, its search button and the two variants of the image placeholder, on
 * widgets built directly without providers or a fixture. The search button is examined by
 * geometry, by accessible name and by both ways of pressing it.
 */
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/home/home_header.h"
#include "app/components/home/home_image_placeholder.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat {
namespace {

TEST(HomeHeader, SearchIsABigEnoughNamedButtonAtTheRightEdge)
{
    test::applyAppTheme();
    HomeHeader header;
    header.resize(390, header.sizeHint().height());
    header.show();
    QSignalSpy searches(&header, &HomeHeader::searchRequested);
    EXPECT_EQ(header.title(), QStringLiteral("Sorvane"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&header)->text(QAccessible::Name),
              QStringLiteral("Sorvane"));

    OrvatIconButton *search = header.searchButton();
    EXPECT_GE(search->width(), 44);
    EXPECT_GE(search->height(), 44);
    // QRect::right() is the last column inside the rectangle, so a header 390 wide ends at 389.
    // Together the two checks allow 375 to 389: inside the header, yet less than 16 pixels from
    // its edge.
    EXPECT_LE(search->geometry().right(), header.width() - 1);
    EXPECT_GT(search->geometry().right(), header.width() - 16) << "leans past the padding";
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(search);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("搜索"));
    QTest::mouseClick(search, Qt::LeftButton);
    // The mouse click and the accessible press must each emit searchRequested once, which makes
    // the count of 2 below.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(searches.count(), 2);
}

TEST(HomeImagePlaceholder, IsKeyedByItsVariant)
{
    struct Case
    {
        HomeImagePlaceholderVariant variant;
        const char *key;
        int mark;
    };
    for (const Case &c : {Case{HomeImagePlaceholderVariant::banner, "home-placeholder-banner", 34},
                          Case{HomeImagePlaceholderVariant::avatar, "home-placeholder-avatar", 28}}) {
        HomeImagePlaceholder placeholder(c.variant);
        EXPECT_EQ(placeholder.objectName(), QString::fromLatin1(c.key));
        EXPECT_EQ(placeholder.markSize(), c.mark);
        // Mouse events have to pass through to whatever lies beneath the placeholder.
        EXPECT_TRUE(placeholder.testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

} // namespace
} // namespace orvat
