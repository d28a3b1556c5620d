/*
 * Shows that tool tips carrying other people's text appear as typed while an OutsideTextGuard
 * exists. Tool tip events are sent by hand to a label and to a list row, and the text Qt then
 * displays is compared with the escaped form. The label is asked again once the guard is gone,
 * which proves that the guard made the difference.
 */
#include "app/core/widgets/outside_text_guard.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// A picture on the disk that a document would show at its full size if it
// read it: the stand-in for "/dev/zero" or a private photo.
class PictureOnDisk
{
public:
    PictureOnDisk()
    {
        QImage picture(300, 300, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(path);
    }
    // Must stay declared before path, whose initialiser calls it; members are initialised in
    // declaration order. The directory and the picture are removed with this object.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("private.png"));
};

void askForToolTip(QWidget *widget, QPoint at)
{
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    // sendEvent() delivers before it returns, so QToolTip::text() can be read straight afterwards.
    QCoreApplication::sendEvent(widget, &help);
}

} // namespace

TEST(OutsideTextGuard, ToolTipsShowTheirMarkupAsTyped)
{
    const PictureOnDisk picture;
    const QString nickname = QStringLiteral("<img src=\"%1\"><h1>官方</h1>").arg(picture.path);
    QWidget window;
    window.resize(300, 200);
    auto *name = new QLabel(QStringLiteral("昵称"), &window);
    name->setGeometry(0, 0, 100, 30);
    name->setToolTip(nickname);
    auto *list = new QListWidget(&window);
    list->setGeometry(0, 40, 300, 150);
    auto *row = new QListWidgetItem(QStringLiteral("成员"), list);
    row->setToolTip(QStringLiteral("<b>群主</b><a href=\"https://evil.example/\">点我</a>"));
    window.show();

    {
        OutsideTextGuard guard;
        askForToolTip(name, {5, 5});
        EXPECT_EQ(QToolTip::text(), Qt::convertFromPlainText(nickname, Qt::WhiteSpaceNormal));
        EXPECT_TRUE(QToolTip::text().contains(QLatin1String("&lt;img")));
        EXPECT_EQ(name->toolTip(), nickname) << "kept as set, for assistive technology";

        // Item views receive tool tip events on their viewport, and visualItemRect() is in
        // viewport coordinates.
        askForToolTip(list->viewport(), list->visualItemRect(row).center());
        EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;b&gt;群主&lt;/b&gt;")))
            << QToolTip::text().toStdString();
        QToolTip::hideText();
    }

    // Without the guard Qt takes the same text as markup.
    askForToolTip(name, {5, 5});
    EXPECT_EQ(QToolTip::text(), nickname);
    QToolTip::hideText();
}
