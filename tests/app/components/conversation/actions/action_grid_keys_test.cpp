// The keys of the message action grid, wherever the grid is shown: the
// entries take Return and Enter as Space, Escape closes the grid, and the
// chat behind it (its window shortcuts, its own keys) never sees them.
#include "app/components/conversation/actions/action_grid_keys.h"
#include "app/components/conversation/actions/conversation_message_action_overlay.h"
#include "framework/routing/overlay_layer.h"

#include <QShortcut>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// A chat window whose Escape and Return shortcuts count, holding one entry of
// a grid.
class ChatWindow : public QWidget
{
public:
    ChatWindow()
        : entry(new QToolButton(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(entry);
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
            auto *shortcut = new QShortcut(QKeySequence(key), this);
            QObject::connect(shortcut, &QShortcut::activated, [this] { ++shortcuts; });
        }
        QObject::connect(entry, &QToolButton::clicked, [this] { ++pressed; });
        watchActionGridKeys(entry, [this] { ++closed; });
        resize(200, 100);
        show();
        entry->setFocus();
    }

    QToolButton *entry;
    int pressed = 0;
    int closed = 0;
    int shortcuts = 0;
};

struct KeyCase
{
    const char *what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int pressed;
    int closed;
};

const KeyCase keyCases[] = {
    {"Return presses", Qt::Key_Return, Qt::NoModifier, 1, 0},
    {"Enter presses", Qt::Key_Enter, Qt::KeypadModifier, 1, 0},
    {"Space presses as it always did", Qt::Key_Space, Qt::NoModifier, 1, 0},
    {"Escape closes", Qt::Key_Escape, Qt::NoModifier, 0, 1},
};

TEST(ActionGridKeys, EntriesTakeReturnAndEscapeClosesWithoutTheChatSeeingThem)
{
    for (const KeyCase &c : keyCases) {
        SCOPED_TRACE(c.what);
        ChatWindow chat;
        QTest::keyClick(chat.entry, c.key, c.modifiers);
        EXPECT_EQ(chat.pressed, c.pressed);
        EXPECT_EQ(chat.closed, c.closed);
        EXPECT_EQ(chat.shortcuts, 0);
    }
}

TEST(ActionGridKeys, ADisabledEntryIsNotPressed)
{
    ChatWindow chat;
    chat.entry->setEnabled(false);
    QTest::keyClick(chat.entry, Qt::Key_Return);
    EXPECT_EQ(chat.pressed, 0);
}

TEST(ActionGridKeys, TheGridsEntriesRunTheirActionOnReturn)
{
    ConversationMessageActionOverlayController controller;
    QWidget host;
    new OverlayLayer(&host);
    host.resize(400, 600);
    host.show();
    QStringList ran;
    controller.show(&host, QRect(100, 300, 200, 40),
                    {{QIcon(), QStringLiteral("复制"), [&] { ran << QStringLiteral("复制"); }},
                     {QIcon(), QStringLiteral("撤回"), [&] { ran << QStringLiteral("撤回"); }}});
    ASSERT_TRUE(controller.barrier());
    const auto entries = controller.barrier()->findChildren<QAbstractButton *>();
    ASSERT_EQ(entries.size(), 2);
    QTest::keyClick(entries.at(1), Qt::Key_Return);
    EXPECT_EQ(ran, QStringList{QStringLiteral("撤回")});
    EXPECT_FALSE(controller.isShown());

    controller.show(&host, QRect(100, 300, 200, 40),
                    {{QIcon(), QStringLiteral("复制"), [&] { ran << QStringLiteral("复制"); }}});
    QTest::keyClick(controller.barrier()->findChild<QAbstractButton *>(), Qt::Key_Escape);
    EXPECT_FALSE(controller.isShown());
    EXPECT_EQ(ran.size(), 1);
}

} // namespace
