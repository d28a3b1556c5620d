/*
 * Plays desktop drags against a real widget window and checks two things: the answer the drag
 * source gets, and the events that reach a listener on the drop channel. DesktopDrag turns each
 * step into a Qt event for the window's QWindow, while an EventRecorder collects what the plug-in
 * streams. The events are waited for, not read at once, and their count runs on across the
 * successive drags of one test. A step's own acceptance is known as soon as it returns.
 */
#include "engine/platform_channels.h"
#include "plugin_call.h"
#include "plugins/desktop_drop_plugin.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QWindow>
#include <gtest/gtest.h>

using namespace orvat;
using orvat::test::EventRecorder;

namespace {

// A drag from the desktop as the platform plug-in hands it over: each step goes
// to the window's platform window, and Qt routes it on from there to the
// innermost widget that accepts drops (the steps the platform layer takes in
// QGuiApplicationPrivate::processDrag and processDrop).
class DesktopDrag
{
public:
    // The window must have been shown first, because windowHandle() is null until the native
    // window exists. The mime data is borrowed and has to outlive the drag.
    DesktopDrag(QWidget *window, QMimeData *mime)
        : m_window(window->windowHandle())
        , m_mime(mime)
    {}

    // Returns whether the step was accepted.
    bool moveTo(QPoint at)
    {
        // The first position sends an enter and then falls through to a move at the same point, so
        // one moveTo() on a fresh drag makes two events.
        if (!m_entered) {
            m_entered = true;
            QDragEnterEvent enter(at, kActions, m_mime, Qt::LeftButton, {});
            QApplication::sendEvent(m_window, &enter);
            m_action = enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction;
        }
        QDragMoveEvent move(at, kActions, m_mime, Qt::LeftButton, {});
        // The move goes out already accepted with the action last agreed, so a receiver has to
        // refuse it to change the earlier answer.
        if (m_action != Qt::IgnoreAction) {
            move.setDropAction(m_action);
            move.accept();
        }
        QApplication::sendEvent(m_window, &move);
        // A refused move resets the action, and the next move then starts out unaccepted.
        m_action = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
        return move.isAccepted();
    }

    bool dropAt(QPoint at)
    {
        QDropEvent drop(at, kActions, m_mime, Qt::LeftButton, {});
        QApplication::sendEvent(m_window, &drop);
        return drop.isAccepted();
    }

    void leave()
    {
        // A leave event has no position, so the coordinates of an "exit" can only come from an
        // earlier step.
        QDragLeaveEvent leave;
        QApplication::sendEvent(m_window, &leave);
    }

private:
    static constexpr Qt::DropActions kActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QWindow *m_window;
    QMimeData *m_mime;
    bool m_entered = false;
    Qt::DropAction m_action = Qt::IgnoreAction;
};

// Members are destroyed in reverse order, so the plug-in goes before the messenger and the window
// it was given pointers to. The field is a child of the window, which deletes it.
class DesktopDropTest : public ::testing::Test
{
protected:
    DesktopDropTest()
        : plugin(&messenger, &window)
    {
        window.resize(640, 480);
        field->setGeometry(100, 100, 300, 30);
        // Showing the window creates the QWindow that DesktopDrag sends its events to.
        window.show();
    }

    static std::unique_ptr<QMimeData> mimeOf(const QList<QUrl> &urls, const QString &text = {})
    {
        auto mime = std::make_unique<QMimeData>();
        // An empty argument leaves its format out altogether, so a drag of text alone has no URL
        // entry, not an empty one.
        if (!urls.isEmpty())
            mime->setUrls(urls);
        if (!text.isEmpty())
            mime->setText(text);
        return mime;
    }

    QWidget window;
    QLineEdit *field = new QLineEdit(&window);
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

QVariantMap dropEvent(double x, double y, const QStringList &paths)
{
    // Paths are stored as a QVariantList in the order given, so a comparison also checks the order
    // of the files.
    QVariantMap drop = event("drop", x, y);
    QVariantList list;
    for (const QString &p : paths)
        list << p;
    drop.insert(QStringLiteral("paths"), list);
    return drop;
}

} // namespace

TEST_F(DesktopDropTest, StreamsADragOfLocalFilesInWindowCoordinates)
{
    EventRecorder events(&messenger, channel);
    const auto mime = mimeOf({QUrl::fromLocalFile(QStringLiteral("/tmp/照片.png")),
                              QUrl(QStringLiteral("https://example.com/not-a-file")),
                              QUrl::fromLocalFile(QStringLiteral("/tmp/b.pdf"))});
    DesktopDrag drag(&window, mime.get());
    EXPECT_TRUE(drag.moveTo({10, 20}));
    EXPECT_TRUE(drag.moveTo({30, 40}));
    EXPECT_TRUE(drag.dropAt({50, 60}));
    // Two moves and a drop make four events, since the first move also enters. The web address is
    // missing from the paths but does not get the drag refused.
    ASSERT_TRUE(events.waitForEvents(4));
    EXPECT_EQ(
        events.events,
        (QVariantList{
            event("enter", 10, 20), event("move", 10, 20), event("move", 30, 40),
            dropEvent(50, 60, {QStringLiteral("/tmp/照片.png"), QStringLiteral("/tmp/b.pdf")})}));

    DesktopDrag leaving(&window, mime.get());
    EXPECT_TRUE(leaving.moveTo({1, 2}));
    leaving.leave();
    // Enter, move and exit raise the total from 4 to 7, which puts the exit at index 6.
    ASSERT_TRUE(events.waitForEvents(7));
    EXPECT_EQ(events.events.at(6), QVariant(event("exit", 1, 2)));
}

TEST_F(DesktopDropTest, AFileDragOverATextFieldGoesToTheModuleNotIntoTheField)
{
    EventRecorder events(&messenger, channel);
    // Many file managers add the path as text: the field alone would take it.
    const QString path = QStringLiteral("/home/u/合同.pdf");
    const auto mime = mimeOf({QUrl::fromLocalFile(path)}, path);
    DesktopDrag drag(&window, mime.get());
    EXPECT_TRUE(drag.moveTo({20, 20}));
    // The field covers x 100 to 399 and y 100 to 129, so this step crosses from the bare window
    // into it. The drop at (160, 112) must be reported in window coordinates, not as the field's
    // own (60, 12).
    EXPECT_TRUE(drag.moveTo({150, 110}));
    EXPECT_TRUE(drag.dropAt({160, 112}));
    ASSERT_TRUE(events.waitForEvents(4));
    EXPECT_EQ(events.events.last(), QVariant(dropEvent(160, 112, {path})));
    EXPECT_EQ(field->text(), QString());

    // A drag of text alone is the field's, as always.
    const auto text = mimeOf({}, QStringLiteral("你好"));
    DesktopDrag typing(&window, text.get());
    EXPECT_TRUE(typing.moveTo({150, 110}));
    EXPECT_TRUE(typing.dropAt({150, 110}));
    EXPECT_EQ(field->text(), QStringLiteral("你好"));
    // Lets an event that is still queued arrive, so the unchanged count of 4 shows that the text
    // drag sent none.
    test::drainEvents();
    EXPECT_EQ(events.events.size(), 4);
}

TEST_F(DesktopDropTest, RefusesDragsNobodyWantsOrThatCarryNoLocalFiles)
{
    const auto files = mimeOf({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    const auto web = mimeOf({QUrl(QStringLiteral("https://example.com/x"))});
    EXPECT_FALSE(DesktopDrag(&window, files.get()).moveTo({5, 5})) << "no listener";

    EventRecorder events(&messenger, channel);
    DesktopDrag remote(&window, web.get());
    EXPECT_FALSE(remote.moveTo({5, 5}));
    // The drop is sent even though the move was refused, to check that it is turned down on its
    // own account.
    EXPECT_FALSE(remote.dropAt({5, 5}));

    events.cancel();
    EXPECT_FALSE(DesktopDrag(&window, files.get()).moveTo({5, 5})) << "listener gone";
    test::drainEvents();
    EXPECT_TRUE(events.events.isEmpty());
}
