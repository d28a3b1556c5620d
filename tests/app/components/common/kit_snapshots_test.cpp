// Renders the kit's smaller pieces around a page, as a screen puts them
// together, for a person to look at (SORVANE_TEST_OUTPUT_DIR, 1x and 2x); the
// checks pin what each piece must paint.
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/bars/top_safe_area_background.h"
#include "app/components/common/overlay/orvat_popup_menu_button.h"
#include "app/components/common/overlay/orvat_sheet_surface.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "tests/support/run_task.h"
#include "widget_snapshot.h"

#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// The label has no parent yet; the caller has to hand it to a layout or a surface that takes it
// over.
QLabel *bodyText(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(OrvatTextStyles::bodyMedium.font());
    label->setContentsMargins(16, 12, 16, 12);
    return label;
}

TEST(KitSnapshot, ChromeAroundAPage)
{
    // There is no fixture here, so the test applies the theme itself before it builds any widget.
    test::applyAppTheme();
    QWidget window;
    window.setObjectName(QStringLiteral("page"));
    window.setAttribute(Qt::WA_StyledBackground);
    // The selector names this one widget, so the background does not spread to its children. The
    // colour has to equal OrvatColors::pageBackground, because the corner check below expects that
    // colour behind the sheet.
    window.setStyleSheet(QStringLiteral("#page { background: #FAF9F6; }"));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 24, 0, 0); // below the band
    column->setSpacing(0);
    auto *bar = new OrvatSecondaryAppBar(QStringLiteral("群聊设置"));
    auto *more =
        new OrvatPopupMenuButton({{QStringLiteral("report"), QStringLiteral("举报"), {}, true}});
    bar->addTrailingWidget(more);
    column->addWidget(bar);
    column->addWidget(bodyText(QStringLiteral("群公告：周六上午九点在东门集合，记得带水。")));
    column->addStretch();
    auto *sheet = new OrvatSheetSurface(
        bodyText(QStringLiteral("底部面板的内容，顶部两角为圆角，内容被裁切在圆角之内。")));
    column->addWidget(sheet);

    auto *safeArea = new TopSafeAreaBackground(content);
    safeArea->setTopInset(24);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(safeArea);
    window.resize(390, 320);
    window.show();
    window.activateWindow();
    test::drainEvents();
    // Focus is given as if by the Tab key, because the ring checked below is the one for keyboard
    // focus. The window is shown and activated first, since an inactive window has no focused
    // widget.
    more->setFocus(Qt::TabFocusReason);
    test::drainEvents();

    const QImage image = test::renderWidget(window, 2);
    // The point (200, 10) lies inside the 24 px top inset; at a ratio of 2 it is the image pixel
    // (400, 20).
    EXPECT_EQ(image.pixelColor(2 * 200, 2 * 10), OrvatColors::surface) << "the white band";
    // The button sits inside the app bar, so its position has to be mapped to the window before it
    // can serve as an image position.
    const QRect moreRect(more->mapTo(&window, QPoint()), more->size());
    // The focus ring runs round the button's circle, 3 px in from its edge.
    const QPoint ringLeft(moreRect.left() + 3, moreRect.center().y());
    EXPECT_EQ(image.pixelColor(ringLeft * 2), OrvatColors::brand) << "the keyboard focus ring";
    const QRect sheetRect(sheet->mapTo(&window, QPoint()), sheet->size());
    // The outermost corner pixel must show the page behind the sheet, which proves that the corner
    // is cut away.
    EXPECT_EQ(image.pixelColor(sheetRect.topLeft() * 2), OrvatColors::pageBackground)
        << "the sheet's rounded corner";
    // 16 px in from both edges the point is past the curve and shows the sheet itself.
    EXPECT_EQ(image.pixelColor((sheetRect.topLeft() + QPoint(16, 16)) * 2), OrvatColors::surface);
    test::saveSnapshots(window, QStringLiteral("kit_chrome"));
}

} // namespace
} // namespace orvat
