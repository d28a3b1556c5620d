/*
 * Checks that the sort sheet's buttons, Ctrl with an arrow key, and drops all reorder the images,
 * and that its labels follow. Each image keeps its id while it moves, so order() tells where it
 * went, whereas names and tooltips go by row. The steps of the first test build on one another:
 * changing one move changes every expected order after it.
 */
#include "app/components/post_composer/post_image_sort_sheet.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// The seed is drawn on the picture and also sets its height, 400 px for seed 0 and 520 px for seed
// 3, so rows can be told apart in a snapshot and have different proportions.
QByteArray picture(int seed)
{
    QImage image(640, 400 + seed * 40, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 71) % 360, 150, 220));
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 24));
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(seed));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Ids start at 10 so that an id cannot be mistaken for a row: row 1 starts with id 11.
QList<PostSortableImage> images(int count)
{
    QList<PostSortableImage> out;
    for (int i = 0; i < count; ++i)
        out.append({10 + i, picture(i)});
    return out;
}

// Looked up afresh on each call, so after a move it gives the button now on that row. Null when
// the row has no widget or the widget no such button.
QToolButton *rowButton(PostImageSortSheet &sheet, int row, const char *name)
{
    QWidget *widget = sheet.list()->indexWidget(sheet.list()->model()->index(row, 0));
    return widget ? widget->findChild<QToolButton *>(QString::fromLatin1(name)) : nullptr;
}

class PostImageSortSheetTest : public ::testing::Test
{
protected:
    PostImageSortSheetTest() { test::applyAppTheme(); }
};

TEST_F(PostImageSortSheetTest, ButtonsKeysAndDropsAllMoveThroughOneStep)
{
    PostImageSortSheet sheet(images(4));
    sheet.resize(360, 420);
    EXPECT_EQ(sheet.order(), (QList<int>{10, 11, 12, 13}));

    // Up is off on the first row, down on the last; tooltips name the position.
    EXPECT_FALSE(rowButton(sheet, 0, "post-image-sort-up")->isEnabled());
    EXPECT_FALSE(rowButton(sheet, 3, "post-image-sort-down")->isEnabled());
    EXPECT_EQ(rowButton(sheet, 1, "post-image-sort-up")->toolTip(), QStringLiteral("图片 2 前移"));
    EXPECT_EQ(rowButton(sheet, 1, "post-image-sort-down")->accessibleName(),
              QStringLiteral("图片 2 后移"));

    rowButton(sheet, 1, "post-image-sort-up")->click();
    EXPECT_EQ(sheet.order(), (QList<int>{11, 10, 12, 13}));
    // The buttons now on row 1 belong to the image that moved down, and say so.
    EXPECT_EQ(rowButton(sheet, 1, "post-image-sort-up")->toolTip(), QStringLiteral("图片 2 前移"));
    // Row 1 now holds id 10, which moves down past 12.
    rowButton(sheet, 1, "post-image-sort-down")->click();
    EXPECT_EQ(sheet.order(), (QList<int>{11, 12, 10, 13}));

    // Row 3 holds id 13, and Ctrl+Up takes it past 10.
    sheet.list()->setCurrentIndex(sheet.list()->model()->index(3, 0));
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
    QCoreApplication::sendEvent(sheet.list(), &up);
    EXPECT_EQ(sheet.order(), (QList<int>{11, 12, 13, 10}));
    EXPECT_EQ(sheet.currentRow(), 2) << "the moved row stays current";

    // A drag of row 0 dropped into the gap after row 2.
    QAbstractItemModel *model = sheet.list()->model();
    std::unique_ptr<QMimeData> data(model->mimeData({model->index(0, 0)}));
    // Row 3 is the gap before id 10. Taking out row 0 shifts the others up by one, so id 11 ends
    // at index 2. The model makes the move itself and returns false, which leaves the view no
    // accepted move to clean up after.
    EXPECT_FALSE(model->dropMimeData(data.get(), Qt::MoveAction, 3, 0, {}));
    EXPECT_EQ(sheet.order(), (QList<int>{12, 13, 11, 10}));
    EXPECT_EQ(model->rowCount(), 4) << "the view never removes the dragged row itself";
    // Id 12 is first now and is called image 1, though it started as the third.
    EXPECT_EQ(model->index(0, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("图片 1"));

    // Outside the list or onto itself: nothing.
    QSignalSpy changed(&sheet, &PostImageSortSheet::orderChanged);
    // With four rows the valid indexes are 0 to 3, so both ends are tried just past the edge.
    for (const auto &[from, to] :
         {std::pair{0, -1}, std::pair{3, 4}, std::pair{2, 2}, std::pair{-1, 0}}) {
        sheet.moveImage(from, to);
    }
    // The spy was made after the earlier moves, so it counts only these four calls.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(sheet.order(), (QList<int>{12, 13, 11, 10}));
}

TEST_F(PostImageSortSheetTest, RendersAtScaleOneAndTwo)
{
    PostImageSortSheet sheet(images(4));
    EXPECT_EQ(sheet.doneButton()->text(), QStringLiteral("完成"));
    sheet.resize(380, 380);
    sheet.setAutoFillBackground(true);
    sheet.show();
    QCoreApplication::processEvents();
    test::saveSnapshots(sheet, QStringLiteral("post_image_sort_sheet"));
}

} // namespace
} // namespace orvat
