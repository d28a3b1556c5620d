/*
 * Checks the sheet surface's layout and painting with one filled child. The surface adds the
 * bottom inset to the child's height, clips the child to rounded top corners and paints the inset
 * itself. The test reads sizes first, then samples single pixels of a rendered image.
 */
#include "app/components/common/overlay/orvat_sheet_surface.h"
#include "app/constants/orvat_colors.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// A child that would paint right into the rounded corners.
class FilledChild : public QLabel
{
public:
    FilledChild()
        : QLabel(QStringLiteral("内容"))
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::red);
        setPalette(p);
    }
    QSize sizeHint() const override { return {200, 120}; }
};

TEST(OrvatSheetSurface, ClipsItsChildToTheRoundedTopAndKeepsTheBottomInsetClear)
{
    test::applyAppTheme();
    auto *child = new FilledChild;
    OrvatSheetSurface surface(child);
    surface.setBottomInset(20);
    // The child's 120 plus the inset of 20; the width is the child's own.
    EXPECT_EQ(surface.sizeHint(), QSize(200, 140));
    surface.resize(200, 140);
    surface.show();
    test::drainEvents();
    EXPECT_EQ(child->geometry(), QRect(0, 0, 200, 120));

    const QImage image = test::renderWidget(surface, 2);
    // Outside the rounded corner the window's background shows, neither the
    // child nor the surface.
    EXPECT_EQ(image.pixelColor(0, 0), OrvatColors::pageBackground);
    // Logical points times the scale of 2: y 60 is mid-child, while y 130 falls in the inset strip
    // from 120 to 139.
    EXPECT_EQ(image.pixelColor(100 * 2, 60 * 2), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(100 * 2, 130 * 2), OrvatColors::surface)
        << "the inset is the surface";
    EXPECT_EQ(image.pixelColor(199 * 2, 139 * 2), OrvatColors::surface) << "square bottom corners";

    surface.setCornerRadius(0);
    // Without a radius nothing is clipped, so the child's red reaches the very corner.
    EXPECT_EQ(test::renderWidget(surface, 1).pixelColor(0, 0), QColor(Qt::red));
}

} // namespace
} // namespace orvat
