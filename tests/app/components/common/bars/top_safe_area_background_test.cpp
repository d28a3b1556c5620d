/*
 * Checks that the white band at the top exists only while the top inset is above zero, spans the
 * full width and leaves the pointer to the child under it.
 */
#include "app/components/common/bars/top_safe_area_background.h"
#include "tests/support/run_task.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// Looked up afresh on each call, because changing the inset creates or removes the band; null
// means there is none.
QWidget *band(QWidget &root)
{
    return root.findChild<QWidget *>(QStringLiteral("top-safe-area-background"));
}

TEST(TopSafeAreaBackground, PaintsABandOnlyWhenThereIsAnInsetAndLetsClicksThrough)
{
    auto *child = new QPushButton(QStringLiteral("顶部按钮"));
    TopSafeAreaBackground area(child);
    area.resize(300, 200);
    area.show();
    test::drainEvents();

    EXPECT_EQ(band(area), nullptr) << "no inset, no band";
    EXPECT_EQ(child->geometry(), area.rect());

    area.setTopInset(24);
    ASSERT_NE(band(area), nullptr);
    EXPECT_EQ(band(area)->geometry(), QRect(0, 0, 300, 24));
    // childAt() skips widgets with this attribute, so a point inside the band finds the button.
    EXPECT_TRUE(band(area)->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(area.grab().toImage().pixelColor(150, 10), QColor(Qt::white));

    // The band does not take the pointer: what lies under it does.
    EXPECT_EQ(area.childAt(QPoint(150, 10)), child);

    area.setTopInset(0);
    EXPECT_EQ(band(area), nullptr);
}

} // namespace
} // namespace orvat
