// The content side and a chat the way a screen reader user reaches them,
// through the real window and the real stand-in: every control is found in
// the accessible tree by its role and name and used through its accessible
// action, never through a widget or the mouse; what the service then holds
// is read back from the stand-in's control. The home tab's sections, a like
// and a share from the discover feed, a post's body, comment count, bookmark
// and community line, a join in "我的社区", and a chat message sent and
// recalled. Runs after the other roads, in their home and world.
#include "road_test.h"
#include "tests/support/accessible_tree.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;
using Role = QAccessible::Role;

namespace {

const QString kMaple = QStringLiteral("林间晚风");

class AccessibilityRoad : public ImRoadTest
{
protected:
    // The trees of every window the app shows (sheets and menus may be
    // windows of their own), the main window's first.
    static QList<QAccessibleInterface *> roots()
    {
        QList<QAccessibleInterface *> out;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible())
                if (QAccessibleInterface *root = QAccessible::queryAccessibleInterface(top))
                    out.append(root);
        return out;
    }

    static QAccessibleInterface *
    anywhere(const std::function<bool(QAccessibleInterface *)> &matches)
    {
        for (QAccessibleInterface *root : roots())
            if (QAccessibleInterface *found = test::walkAccessible(root, matches))
                return found;
        return nullptr;
    }

    static QAccessibleInterface *named(Role role, const QString &name)
    {
        return anywhere([&](QAccessibleInterface *node) {
            return node->role() == role && node->text(QAccessible::Name) == name;
        });
    }

    static QAccessibleInterface *namedStartingWith(Role role, const QString &prefix)
    {
        return anywhere([&](QAccessibleInterface *node) {
            return node->role() == role && node->text(QAccessible::Name).startsWith(prefix);
        });
    }

    // The node of an object whose name starts with `prefix`: how a road
    // learns which post or chat a control belongs to (the id the service
    // knows it by), never how it finds the control.
    static QString objectNameOf(QAccessibleInterface *node)
    {
        return node && node->object() ? node->object()->objectName() : QString();
    }

    QAccessibleInterface *waitFor(const std::function<QAccessibleInterface *()> &find,
                                  int limitMs = 20000) const
    {
        QAccessibleInterface *found = nullptr;
        driver->waitUntil(
            [&] {
                found = find();
                return found != nullptr;
            },
            limitMs);
        return found;
    }

    static QString tree()
    {
        QString out;
        for (QAccessibleInterface *root : roots())
            out += test::describeAccessible(root);
        return out;
    }

    QJsonObject controlData(const QString &path)
    {
        const auto [status, body] = control(path, {}, "GET");
        EXPECT_EQ(status, 200) << path.toStdString() << ": " << body.toStdString();
        return QJsonDocument::fromJson(body).object().value(QStringLiteral("data")).toObject();
    }

    QJsonObject postState(qint64 id)
    {
        return controlData(
            QStringLiteral("/control/content/posts/%1?phone=%2").arg(id).arg(kCompleteAccount));
    }

    void press(QAccessibleInterface *node, const char *what)
    {
        ASSERT_NE(node, nullptr) << what << " is not in the tree:\n" << tree().toStdString();
        ASSERT_TRUE(test::doAccessibleAction(node)) << what << " offers no press";
    }
};

TEST_F(AccessibilityRoad, TheContentSideAndAChatWorkThroughAssistiveTechnologyAlone)
{
    // The home tab speaks its sections.
    ASSERT_NE(reachOnTab(0,
                         [&]() -> QWidget * {
                             return named(Role::StaticText, QStringLiteral("精选推荐"))
                                        ? window.get()
                                        : nullptr;
                         }),
              nullptr)
        << tree().toStdString();
    for (const QString &section : {QStringLiteral("精选推荐"), QStringLiteral("新人发光")})
        EXPECT_NE(waitFor([&] { return named(Role::StaticText, section); }), nullptr)
            << section.toStdString() << "\n"
            << tree().toStdString();
    // The banner: its page names what it opens and offers the press.
    QAccessibleInterface *banner =
        waitFor([] { return named(Role::Client, QStringLiteral("活动推荐")); });
    ASSERT_NE(banner, nullptr) << tree().toStdString();
    EXPECT_NE(test::walkAccessible(banner,
                                   [](QAccessibleInterface *node) {
                                       return node->role() == Role::Button &&
                                              !node->text(QAccessible::Name).isEmpty() &&
                                              test::offersAction(
                                                  node, QAccessibleActionInterface::pressAction());
                                   }),
              nullptr);

    // The discover feed: a post not yet liked, liked through its button.
    press(named(Role::Button, QStringLiteral("社区")), "the 社区 tab");
    QAccessibleInterface *discover =
        waitFor([] { return named(Role::Client, QStringLiteral("社区")); });
    ASSERT_NE(discover, nullptr) << tree().toStdString();
    // A community's post neither liked nor bookmarked yet, found by paging
    // the feed down through its list's own scroll action.
    const auto communityPostsInView = [&] {
        QList<qint64> ids;
        test::walkAccessible(discover, [&](QAccessibleInterface *node) {
            if (node->role() != Role::Button ||
                objectNameOf(node) != QStringLiteral("post_feed_card"))
                return false;
            QAccessibleInterface *like = test::walkAccessible(node, [](QAccessibleInterface *n) {
                return n->role() == Role::Button &&
                       n->text(QAccessible::Name).startsWith(QStringLiteral("点赞 ")) &&
                       objectNameOf(n).startsWith(QStringLiteral("post-like-"));
            });
            if (like &&
                test::findAccessibleStartingWith(node, Role::StaticText, QStringLiteral("来自 ")))
                ids << objectNameOf(like).mid(QStringLiteral("post-like-").size()).toLongLong();
            return false;
        });
        return ids;
    };
    driver->waitUntil([&] { return !communityPostsInView().isEmpty(); }, 5000);
    qint64 chosen = 0;
    for (int page = 0; page < 12 && chosen == 0; ++page) {
        for (const qint64 id : communityPostsInView()) {
            if (!postState(id).value(QStringLiteral("bookmarked")).toBool()) {
                chosen = id;
                break;
            }
        }
        if (chosen == 0) {
            QAccessibleInterface *feed = test::walkAccessible(
                discover, [](QAccessibleInterface *node) { return node->role() == Role::List; });
            ASSERT_TRUE(
                test::doAccessibleAction(feed, QAccessibleActionInterface::scrollDownAction()));
            driver->waitUntil([&] { return !communityPostsInView().isEmpty(); }, 2000);
        }
    }
    ASSERT_NE(chosen, 0) << tree().toStdString();
    QAccessibleInterface *like = test::walkAccessible(discover, [&](QAccessibleInterface *node) {
        return objectNameOf(node) == QStringLiteral("post-like-%1").arg(chosen);
    });
    const QString likeKey = objectNameOf(like);
    const qint64 postId = likeKey.mid(QStringLiteral("post-like-").size()).toLongLong();
    const int count = like->text(QAccessible::Name).section(QLatin1Char(' '), -1).toInt();
    const qint64 countBefore = postState(postId).value(QStringLiteral("like_count")).toInteger();
    press(like, "the like");
    const auto likeNode = [&] {
        return test::walkAccessible(
            discover, [&](QAccessibleInterface *node) { return objectNameOf(node) == likeKey; });
    };
    EXPECT_NE(waitFor([&]() -> QAccessibleInterface * {
                  QAccessibleInterface *node = likeNode();
                  return node && node->text(QAccessible::Name) ==
                                     QStringLiteral("取消点赞 %1").arg(count + 1)
                             ? node
                             : nullptr;
              }),
              nullptr)
        << "the like reads as taken back once the stand-in answers";
    const QJsonObject liked = postState(postId);
    EXPECT_TRUE(liked.value(QStringLiteral("liked")).toBool());
    EXPECT_EQ(liked.value(QStringLiteral("like_count")).toInteger(), countBefore + 1);

    // Shared: the share sheet's "复制链接" puts the link the stand-in made on
    // the clipboard.
    QGuiApplication::clipboard()->clear();
    press(test::walkAccessible(discover,
                               [&](QAccessibleInterface *node) {
                                   return objectNameOf(node) ==
                                          QStringLiteral("post-share-%1").arg(postId);
                               }),
          "the share button");
    press(waitFor([&] { return named(Role::Button, QStringLiteral("复制链接")); }), "复制链接");
    ASSERT_TRUE(driver->waitUntil([] { return !QGuiApplication::clipboard()->text().isEmpty(); }));
    const QJsonArray links = controlData(QStringLiteral("/control/share/links"))
                                 .value(QStringLiteral("links"))
                                 .toArray();
    ASSERT_FALSE(links.isEmpty());
    EXPECT_EQ(links.last().toObject().value(QStringLiteral("target_id")).toInteger(), postId);

    // The post opens from its card: its body reads, its comments are
    // counted, and it is bookmarked.
    QAccessibleInterface *card = likeNode();
    while (card && !(card->role() == Role::Button &&
                     objectNameOf(card) == QStringLiteral("post_feed_card")))
        card = card->parent();
    const QString title = card ? card->text(QAccessible::Name) : QString();
    press(card, "the post's card");
    QAccessibleInterface *header =
        waitFor([&] { return namedStartingWith(Role::ListItem, QStringLiteral("全部评论 (")); });
    EXPECT_NE(header, nullptr) << tree().toStdString();
    EXPECT_NE(named(Role::StaticText, title), nullptr) << title.toStdString();
    const QString body = postState(postId).value(QStringLiteral("content")).toString();
    ASSERT_FALSE(body.isEmpty());
    EXPECT_NE(waitFor([&] { return named(Role::StaticText, body); }), nullptr)
        << body.toStdString() << "\n"
        << tree().toStdString();
    QAccessibleInterface *bookmark = waitFor([&] {
        return anywhere([](QAccessibleInterface *node) {
            return objectNameOf(node) == QStringLiteral("post-detail-bookmark");
        });
    });
    ASSERT_NE(bookmark, nullptr) << tree().toStdString();
    EXPECT_EQ(bookmark->text(QAccessible::Name), QStringLiteral("收藏"));
    press(bookmark, "收藏");
    EXPECT_TRUE(driver->waitUntil([&] {
        return postState(postId).value(QStringLiteral("bookmarked")).toBool();
    })) << "the service holds the bookmark";
    // A new bookmark asks for its group; "取消" leaves it in none.
    press(waitFor([] {
              return named(Role::StaticText, QStringLiteral("选择收藏分组"))
                         ? named(Role::Button, QStringLiteral("取消"))
                         : nullptr;
          }),
          "the group sheet's 取消");
    EXPECT_TRUE(
        driver->waitUntil([] { return !named(Role::StaticText, QStringLiteral("选择收藏分组")); }));
    EXPECT_NE(waitFor([&] { return named(Role::Button, QStringLiteral("已收藏")); }), nullptr);
    EXPECT_TRUE(postState(postId).value(QStringLiteral("bookmarked")).toBool());

    // Its community line leads to the community.
    QAccessibleInterface *source = namedStartingWith(Role::Button, QStringLiteral("来自 "));
    ASSERT_NE(source, nullptr) << tree().toStdString();
    const QString sourceCommunity = source->text(QAccessible::Name).mid(3);
    press(source, "the community line");
    EXPECT_NE(waitFor([&] {
                  return anywhere([&](QAccessibleInterface *node) {
                      return node->role() == Role::StaticText &&
                             node->text(QAccessible::Name).endsWith(sourceCommunity);
                  });
              }),
              nullptr)
        << sourceCommunity.toStdString() << "\n"
        << tree().toStdString();
    // Back to the feed, through the bars' back buttons.
    for (int i = 0; i < 3 && !named(Role::PageTab, QStringLiteral("我的社区")); ++i) {
        if (QAccessibleInterface *back = named(Role::Button, QStringLiteral("返回")))
            press(back, "返回");
        driver->waitUntil([&] { return named(Role::PageTab, QStringLiteral("我的社区")); }, 5000);
    }

    // "我的社区": a recommended community joined.
    press(waitFor([&] { return named(Role::PageTab, QStringLiteral("我的社区")); }), "我的社区");
    QAccessibleInterface *join =
        waitFor([&] { return named(Role::Button, QStringLiteral("加入")); });
    ASSERT_NE(join, nullptr) << tree().toStdString();
    // The card around the join names its community first.
    QAccessibleInterface *communityCard = join->parent();
    while (communityCard && !communityCard->text(QAccessible::Name).contains(QStringLiteral("，")))
        communityCard = communityCard->parent();
    ASSERT_NE(communityCard, nullptr) << tree().toStdString();
    const QString community =
        communityCard->text(QAccessible::Name).section(QStringLiteral("，"), 0, 0);
    press(join, "加入");
    EXPECT_TRUE(driver->waitUntil([&] {
        return controlData(QStringLiteral("/control/content/communities?name=%1&phone=%2")
                               .arg(QString::fromUtf8(QUrl::toPercentEncoding(community)),
                                    kCompleteAccount))
            .value(QStringLiteral("joined"))
            .toBool();
    })) << community.toStdString();

    // A chat: opened from the chats list, a text written and sent, then
    // recalled through its message's menu.
    press(named(Role::Button, QStringLiteral("消息")), "the 消息 tab");
    press(waitFor([] { return namedStartingWith(Role::ListItem, kMaple); }), "the friend's chat");
    QAccessibleInterface *field = waitFor([] {
        return anywhere([](QAccessibleInterface *node) {
            return node->role() == Role::EditableText && node->editableTextInterface() &&
                   objectNameOf(node) == QStringLiteral("im_text_input");
        });
    });
    ASSERT_NE(field, nullptr) << tree().toStdString();
    const QString text = QStringLiteral("读屏发送的一条消息");
    field->editableTextInterface()->insertText(0, text);
    press(waitFor([]() -> QAccessibleInterface * {
              QAccessibleInterface *send = named(Role::Button, QStringLiteral("发送"));
              return test::offersAction(send, QAccessibleActionInterface::pressAction()) ? send
                                                                                         : nullptr;
          }),
          "发送");
    QAccessibleInterface *sent =
        waitFor([&] { return namedStartingWith(Role::ListItem, QStringLiteral("我，") + text); });
    ASSERT_NE(sent, nullptr) << tree().toStdString();
    EXPECT_TRUE(field->state().focused) << "the writing goes on in the field";
    const auto texts = [&] {
        QStringList out;
        const QJsonArray list =
            controlData(QStringLiteral("/control/im/private-chat-texts?phone=%1&peer_phone=%2")
                            .arg(kCompleteAccount, QStringLiteral("13800000004")))
                .value(QStringLiteral("texts"))
                .toArray();
        for (const QJsonValue &value : list)
            out << value.toString();
        return out;
    };
    ASSERT_TRUE(driver->waitUntil([&] { return texts().contains(text); }));

    // The same message by the keyboard alone: every key goes to the widget
    // holding the focus, as a keyboard's would.
    const auto sentRow = [&] {
        return namedStartingWith(Role::ListItem, QStringLiteral("我，") + text);
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, k, modifiers);
    };
    // The grid's barrier lives in the window's overlay layer.
    const auto grid = []() -> QWidget * {
        for (QWidget *window : QApplication::topLevelWidgets())
            for (QWidget *widget : window->findChildren<QWidget *>())
                if (widget->isVisible() &&
                    widget->accessibleName() == QStringLiteral("关闭消息操作菜单"))
                    return widget;
        return nullptr;
    };
    QAccessibleInterface *timeline = sentRow() ? sentRow()->parent() : nullptr;
    ASSERT_TRUE(timeline && timeline->object() && timeline->object()->isWidgetType());
    static_cast<QWidget *>(timeline->object())->setFocus(Qt::BacktabFocusReason);
    for (int i = 0; i < 10 && !(sentRow() && sentRow()->state().focused); ++i)
        key(Qt::Key_Up);
    ASSERT_TRUE(sentRow() && sentRow()->state().focused) << "the arrows reach the message";
    key(Qt::Key_Menu);
    ASSERT_TRUE(driver->waitUntil([&] { return grid() != nullptr; }))
        << "the Menu key opens the message's actions";
    key(Qt::Key_Escape);
    EXPECT_TRUE(driver->waitUntil([&] { return grid() == nullptr; })) << "Escape closes the grid";
    EXPECT_NE(sentRow(), nullptr) << "and leaves the chat open";
    EXPECT_EQ(QApplication::focusWidget(), timeline->object()) << "the keys go on from the message";
    key(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(driver->waitUntil([&] { return grid() != nullptr; })) << "Shift+F10 opens them too";
    for (int i = 0;
         i < 8 && QApplication::focusWidget()->accessibleName() != QStringLiteral("复制"); ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("复制"));
    QGuiApplication::clipboard()->clear();
    key(Qt::Key_Return);
    EXPECT_TRUE(driver->waitUntil([&] { return QGuiApplication::clipboard()->text() == text; }))
        << "Return on 复制 copies the message";
    EXPECT_TRUE(driver->waitUntil([&] { return grid() == nullptr; }));

    // Found again: rows arriving meanwhile may have moved it.
    sent = namedStartingWith(Role::ListItem, QStringLiteral("我，") + text);
    ASSERT_TRUE(test::doAccessibleAction(sent, QAccessibleActionInterface::showMenuAction()));
    press(waitFor([] { return named(Role::Button, QStringLiteral("撤回")); }), "撤回");
    EXPECT_TRUE(driver->waitUntil([&] { return !texts().contains(text); }))
        << "the service no longer holds the text";
    EXPECT_NE(waitFor([] { return namedStartingWith(Role::ListItem, QStringLiteral("你撤回了")); }),
              nullptr)
        << tree().toStdString();
}

} // namespace
