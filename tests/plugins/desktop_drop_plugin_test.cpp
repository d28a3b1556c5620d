#include "engine/platform_channels.h"
#include "plugin_call.h"
#include "plugins/desktop_drop_plugin.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

using namespace orvat;
using orvat::test::EventRecorder;

namespace {

class DesktopDropTest : public ::testing::Test
{
protected:
    DesktopDropTest()
        : plugin(&messenger, &window)
    {
        window.resize(640, 480);
        window.show();
    }

    // Sends a drag step to the window as the desktop would; returns whether it was accepted.
    bool send(QEvent::Type type, QPoint at, const QList<QUrl> &urls)
    {
        QMimeData mime;
        mime.setUrls(urls);
        if (type == QEvent::DragEnter) {
            QDragEnterEvent e(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(&window, &e);
            return e.isAccepted();
        }
        if (type == QEvent::DragMove) {
            QDragMoveEvent e(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(&window, &e);
            return e.isAccepted();
        }
        if (type == QEvent::DragLeave) {
            QDragLeaveEvent e;
            QApplication::sendEvent(&window, &e);
            return true;
        }
        QDropEvent e(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &e);
        return e.isAccepted();
    }

    QWidget window;
    BinaryMessenger messenger;
    DesktopDropPlugin plugin;
    const QString channel = QString::fromLatin1(channels::kDesktopDropEvents);
};

QVariantMap event(const char *type, double x, double y)
{
    return {{QStringLiteral("type"), QString::fromLatin1(type)},
            {QStringLiteral("x"), x},
            {QStringLiteral("y"), y}};
}

} // namespace

TEST_F(DesktopDropTest, StreamsADragOfLocalFilesInWindowCoordinates)
{
    EventRecorder events(&messenger, channel);
    const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/tmp/照片.png")),
                            QUrl(QStringLiteral("https://example.com/not-a-file")),
                            QUrl::fromLocalFile(QStringLiteral("/tmp/b.pdf"))};
    EXPECT_TRUE(send(QEvent::DragEnter, {10, 20}, files));
    EXPECT_TRUE(send(QEvent::DragMove, {30, 40}, files));
    EXPECT_TRUE(send(QEvent::Drop, {50, 60}, files));
    ASSERT_TRUE(events.waitForEvents(3));

    EXPECT_EQ(events.events.at(0), QVariant(event("enter", 10, 20)));
    EXPECT_EQ(events.events.at(1), QVariant(event("move", 30, 40)));
    QVariantMap drop = event("drop", 50, 60);
    drop.insert(QStringLiteral("paths"),
                QVariantList{QStringLiteral("/tmp/照片.png"), QStringLiteral("/tmp/b.pdf")});
    EXPECT_EQ(events.events.at(2), QVariant(drop));

    EXPECT_TRUE(send(QEvent::DragEnter, {1, 2}, files));
    send(QEvent::DragLeave, {}, {});
    ASSERT_TRUE(events.waitForEvents(5));
    EXPECT_EQ(events.events.at(4), QVariant(event("exit", 1, 2)));
}

TEST_F(DesktopDropTest, RefusesDragsNobodyWantsOrThatCarryNoLocalFiles)
{
    const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))};
    EXPECT_FALSE(send(QEvent::DragEnter, {5, 5}, files)) << "no listener";

    EventRecorder events(&messenger, channel);
    EXPECT_FALSE(send(QEvent::DragEnter, {5, 5}, {QUrl(QStringLiteral("https://example.com/x"))}));
    EXPECT_FALSE(send(QEvent::Drop, {5, 5}, {QUrl(QStringLiteral("https://example.com/x"))}));

    events.cancel();
    EXPECT_FALSE(send(QEvent::DragEnter, {5, 5}, files)) << "listener gone";
    test::drainEvents();
    EXPECT_TRUE(events.events.isEmpty());
}
