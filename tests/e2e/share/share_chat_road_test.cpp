// Sending a share into a chat through the real app and a real stand-in:
// signed in as the complete account, "分享" on a seeded post in the feed,
// "发送给好友／聊天", a friend's chat picked and confirmed; the page closes
// with "已发送" and the share URL is in the friend's private chat on the IM
// service, where the friend's devices read it. Runs after the post detail
// road, in its home and world.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

// The title finds the card and the object name finds its share button, so both must belong to the
// same seeded post.
const QString kSeededTitle = QStringLiteral("周末城市漫步路线");
const QString kSeededShare = QStringLiteral("post-share-1");
const QString kMaple = QStringLiteral("13800000004"); // 林间晚风, a friend

class ShareChatRoad : public ImRoadTest
{
protected:
    QWidget *cardShowing(const QString &text) const
    {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            // Compares the exact class name, so this test needs no header of the card; a subclass
            // with its own meta-object would not match. Feed cards are told apart by the title
            // within their accessible name.
            if (qstrcmp(widget->metaObject()->className(), "orvat::PostFeedCard") == 0 &&
                widget->isVisible() && widget->accessibleName().contains(text))
                return widget;
        }
        return nullptr;
    }

    // The row of `view` whose name holds `text`, or an invalid index.
    static QModelIndex rowNamed(QAbstractItemView *view, const QString &text)
    {
        // Looks through the first column of the top-level rows. The index holds good just until
        // the model changes, so look it up again after waiting.
        QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(Qt::AccessibleTextRole).toString().contains(text))
                return index;
        }
        return {};
    }

    // The texts of the private chat as the friend's account sees it, with the signed-in account as
    // the peer. An empty list can mean an empty chat, a failed request or a body of another shape.
    QStringList friendChatTexts()
    {
        const auto [status, body] =
            control(QStringLiteral("/control/im/private-chat-texts?phone=%1&peer_phone=%2")
                        .arg(kMaple, kCompleteAccount),
                    {}, "GET");
        QStringList texts;
        if (status != 200)
            return texts;
        // Missing keys and invalid JSON fall through this chain as empty values and end as an
        // empty array.
        const QJsonArray list = QJsonDocument::fromJson(body)
                                    .object()
                                    .value("data")
                                    .toObject()
                                    .value("texts")
                                    .toArray();
        for (const QJsonValue &text : list)
            texts.append(text.toString());
        return texts;
    }

    // The `share_url` of the last link in the control's list, or an empty string when the request
    // fails or no link exists yet.
    QString newestShareUrl()
    {
        const auto [status, body] = control(QStringLiteral("/control/share/links"), {}, "GET");
        const QJsonArray links = QJsonDocument::fromJson(body)
                                     .object()
                                     .value("data")
                                     .toObject()
                                     .value("links")
                                     .toArray();
        return status == 200 && !links.isEmpty()
                   ? links.last().toObject().value("share_url").toString()
                   : QString();
    }
};

// Goes from the feed card through the share sheet and the picker to the confirmation, then checks
// the friend's side. Each step waits for the widget it needs, because pages and lists fill in
// after the click that opens them.
TEST_F(ShareChatRoad, APostSentToAFriendsChatArrivesAsItsShareUrl)
{
    QWidget *card = reachOnTab(1, [&] { return cardShowing(kSeededTitle); });
    ASSERT_NE(card, nullptr) << standin->output().toStdString();
    // Posts published on earlier roads stand above it.
    driver->scrollIntoView(card);
    QWidget *share = driver->waitFor([&] { return driver->named(kSeededShare); });
    ASSERT_NE(share, nullptr);
    driver->click(share);
    QWidget *chat = driver->waitFor([&] { return WindowDriver::anywhere("share-choice-chat"); });
    ASSERT_NE(chat, nullptr) << "the sheet offers sending into a chat";
    driver->click(chat);

    QWidget *picker = driver->waitFor([&] { return driver->named("in_app_share_picker_page"); });
    // Taken before the assertion, so a picture is left even when the picker does not open.
    driver->snapshot(QStringLiteral("share_picker_opening"));
    ASSERT_NE(picker, nullptr) << standin->output().toStdString();
    auto *chats = qobject_cast<QAbstractItemView *>(
        driver->waitFor([&] { return driver->ofClass("orvat::ShareRecipientListView"); }));
    driver->snapshot(QStringLiteral("share_picker_listed"));
    ASSERT_NE(chats, nullptr) << standin->output().toStdString();
    // The list view can exist before its rows do, so the row gets a wait of its own.
    ASSERT_TRUE(driver->waitUntil([&] {
        return rowNamed(chats, QStringLiteral("林间晚风")).isValid();
    })) << "the friend's chat is listed";
    driver->snapshot(QStringLiteral("share_picker"));
    const QModelIndex row = rowNamed(chats, QStringLiteral("林间晚风"));
    // Scrolling comes first: the rectangle of a row outside the view would put the click outside
    // the viewport. The rectangle is in viewport coordinates, which is why the viewport gets the
    // click.
    chats->scrollTo(row);
    QTest::mouseClick(chats->viewport(), Qt::LeftButton, {}, chats->visualRect(row).center());

    QWidget *send = driver->waitFor([&] { return driver->buttonWithText(QStringLiteral("发送")); });
    ASSERT_NE(send, nullptr) << "the confirmation asks before sending";
    driver->snapshot(QStringLiteral("share_picker_confirm"));
    // Read before the click; read later, it might already hold the new message and the growth
    // check below would fail.
    const QStringList before = friendChatTexts();
    driver->click(send);

    ASSERT_TRUE(driver->waitUntil([&] { return !driver->named("in_app_share_picker_page"); }))
        << "the page closes once the message is sent\n"
        << standin->output().toStdString();
    const QString url = newestShareUrl();
    ASSERT_FALSE(url.isEmpty());
    // The message may reach the chat after the page has closed, so the chat is asked repeatedly.
    // Both conditions matter: with 3 texts before, a 4th equal to the link passes, while an old
    // third text with the same link does not.
    ASSERT_TRUE(driver->waitUntil([&] {
        const QStringList after = friendChatTexts();
        return after.size() > before.size() && after.last() == url;
    })) << friendChatTexts().join(QLatin1Char('|')).toStdString()
        << " / " << url.toStdString();
    driver->snapshot(QStringLiteral("share_sent"));
}

} // namespace
