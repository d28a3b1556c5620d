// Naming an on-site contact through the real app and a real stand-in: the
// buyer 13800000001's newest order is brought to "booked" through the
// control (claimed by the service person, accepted, paid in the phone app);
// on its page "指定现场联系人" opens the friend sheet, which lists neither the
// buyer nor the service person, and the invitation is sent after the friend
// is checked again; the invited friend then signs in here, completes its
// profile and accepts from its system message. Runs after the earlier roads,
// in their home and world, and leaves the complete account signed in.
#include "companion_booking_screen.h"
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kNewestOrder = QStringLiteral("1012");
const QString kFriend = QStringLiteral("13800000002");

class CompanionDelegateRoad : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        startStandin();
        startClient();
    }

    // The order as the stand-in keeps it.
    QJsonObject stored()
    {
        const auto [status, body] =
            control(QStringLiteral("/control/companion/bookings/%1").arg(kNewestOrder), {}, "GET");
        const QJsonObject root = QJsonDocument::fromJson(body).object();
        return root.value(QStringLiteral("data")).isObject()
                   ? root.value(QStringLiteral("data")).toObject()
                   : root;
    }

    std::pair<int, QByteArray> act(const QString &action, QJsonObject body = {})
    {
        body.insert(QStringLiteral("action"), action);
        return control(QStringLiteral("/control/companion/bookings/%1/act").arg(kNewestOrder),
                       body);
    }

    // A new account's nickname and one interest.
    void completeOnboarding()
    {
        // The page may be built again as the profile arrives: a name typed
        // into the first one is gone, so type and go on until the interests show.
        const auto chip = [&]() -> QWidget * {
            for (QWidget *top : QApplication::topLevelWidgets())
                for (QWidget *w : top->findChildren<QWidget *>())
                    if (w->isVisible() &&
                        w->objectName().startsWith(QStringLiteral("select-interests-tag-")))
                        return w;
            return nullptr;
        };
        QWidget *tag = nullptr;
        for (int attempt = 0; attempt < 5 && !tag; ++attempt) {
            auto *field = qobject_cast<QLineEdit *>(driver->waitFor(
                [&] {
                    return WindowDriver::anywhere(
                        QStringLiteral("complete-profile-nickname-field"));
                },
                5000));
            if (!field) {
                tag = chip();
                break;
            }
            driver->type(field, QStringLiteral("阿联"));
            if (QWidget *next = WindowDriver::anywhere(QStringLiteral("complete-profile-next")))
                driver->click(next);
            tag = driver->waitFor(chip, 4000);
        }
        if (!tag)
            driver->snapshot(QStringLiteral("companion_delegate_onboarding_stuck"));
        ASSERT_NE(tag, nullptr) << standin->errors().right(3000).toStdString();
        // As many interests as the page asks for, one chip after another.
        QList<QWidget *> chips;
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QWidget *w : top->findChildren<QWidget *>())
                if (w->isVisible() &&
                    w->objectName().startsWith(QStringLiteral("select-interests-tag-")))
                    chips.append(w);
        QWidget *complete = WindowDriver::anywhere(QStringLiteral("select-interests-complete"));
        ASSERT_NE(complete, nullptr);
        for (QWidget *each : chips) {
            if (complete->isEnabled())
                break;
            driver->scrollIntoView(each);
            driver->click(each);
            driver->waitUntil([&] { return complete->isEnabled(); }, 500);
        }
        ASSERT_TRUE(complete->isEnabled());
        driver->click(complete);
        ASSERT_NE(driver->waitFor([&] { return driver->ofClass("orvat::MainShell"); }), nullptr)
            << "the new account reaches the shell\n"
            << standin->output().toStdString();
    }

    bool clickRow(QAbstractItemView *view, const QString &text) const
    {
        QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString shown = index.data(Qt::DisplayRole).toString() +
                                  index.data(Qt::AccessibleTextRole).toString();
            if (!shown.contains(text))
                continue;
            view->scrollTo(index);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(index).center());
            return true;
        }
        return false;
    }

    // The texts a user would read now (a picker's error, a snack bar), for a
    // failure's message.
    QString shownTexts() const
    {
        QStringList texts;
        for (const QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty())
                texts.append(label->text());
        return texts.join(QStringLiteral(" | "));
    }

    QWidget *bookingPage() const { return CompanionBookingScreen(window.get()).page(); }
    bool pageShows(const QString &text) const
    {
        return CompanionBookingScreen(window.get()).shows(text);
    }
    QPushButton *action(const QString &name) const
    {
        return CompanionBookingScreen(window.get()).action(name);
    }
};

TEST_F(CompanionDelegateRoad, TheBuyerInvitesAFriendWhoAccepts)
{
    // Whatever earlier roads left, the newest order goes on to "booked".
    for (int step = 0; step < 6; ++step) {
        const QString status = stored().value(QStringLiteral("status")).toString();
        if (status == QStringLiteral("BOOKED"))
            break;
        std::pair<int, QByteArray> answer;
        if (status == QStringLiteral("MATCHING"))
            answer = act(QStringLiteral("claim"));
        else if (status == QStringLiteral("CANDIDATE_HELD"))
            answer = act(QStringLiteral("accept"));
        else if (status == QStringLiteral("AWAITING_PAYMENT"))
            answer =
                control(QStringLiteral("/control/companion/bookings/%1/pay").arg(kNewestOrder), {});
        else
            FAIL() << "the newest order is " << status.toStdString();
        ASSERT_EQ(answer.first, 200) << answer.second.toStdString();
    }
    ASSERT_EQ(stored().value(QStringLiteral("status")).toString(), QStringLiteral("BOOKED"));

    QWidget *recent = reachOnTab(0, [&]() -> QWidget * {
        QWidget *found = window->findChild<QWidget *>(QStringLiteral("companion-home-recent"));
        return found && found->isVisible() &&
                       static_cast<QAbstractButton *>(found)->text().contains(QStringLiteral(" · "))
                   ? found
                   : nullptr;
    });
    ASSERT_NE(recent, nullptr) << standin->output().toStdString();
    driver->scrollIntoView(recent);
    driver->click(recent);
    ASSERT_TRUE(driver->waitUntil([&] { return pageShows(QStringLiteral("已预约 · 待出行")); }))
        << standin->output().toStdString();

    QPushButton *invite = nullptr;
    ASSERT_TRUE(driver->waitUntil(
        [&] { return (invite = action(QStringLiteral("delegate"))) != nullptr; }));
    EXPECT_EQ(invite->text(), QStringLiteral("指定现场联系人"));
    driver->scrollIntoView(invite);
    driver->click(invite);

    // The sheet: the buyer and the service person are never among the rows.
    auto *list = qobject_cast<QListView *>(driver->waitFor(
        [&] { return WindowDriver::anywhere(QStringLiteral("companion-delegate-list")); }));
    ASSERT_NE(list, nullptr) << "the friend sheet opens";
    ASSERT_TRUE(driver->waitUntil([&] { return list->model()->rowCount() > 0; }));
    QStringList rows;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        rows.append(list->model()->index(row, 0).data(Qt::DisplayRole).toString());
    EXPECT_FALSE(rows.contains(QStringLiteral("小周")))
        << rows.join(QLatin1Char(',')).toStdString();

    list->setCurrentIndex(list->model()->index(0, 0));
    QWidget *next = WindowDriver::anywhere(QStringLiteral("companion-delegate-next"));
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return next->isEnabled(); }));
    // The sheet has slid all the way up: 0.85 of the window.
    ASSERT_TRUE(driver->waitUntil(
        [&] { return list->mapTo(window.get(), QPoint()).y() < window->height() * 0.35; }));
    driver->snapshot(QStringLiteral("companion_delegate_sheet"));
    driver->click(next);
    QWidget *confirm =
        driver->waitFor([&] { return WindowDriver::buttonAnywhere(QStringLiteral("确认邀请")); });
    ASSERT_NE(confirm, nullptr) << "the confirmation asks first";
    // One click: the invitation is a write, and a second would hide a failed one.
    driver->click(confirm);

    ASSERT_TRUE(driver->waitUntil([&] {
        return !stored().value(QStringLiteral("grants")).toArray().isEmpty();
    })) << "the invitation reaches the stand-in; the window says: "
        << shownTexts().toStdString() << "\n"
        << standin->output().toStdString();
    ASSERT_TRUE(driver->waitUntil([&] {
        return action(QStringLiteral("revoke_delegate")) != nullptr;
    })) << "the page offers to revoke the invitation";
    ASSERT_TRUE(driver->waitUntil([&] {
        return WindowDriver::anywhere(QStringLiteral("companion-delegate-list")) == nullptr;
    })) << "the sheet is gone";
    driver->snapshot(QStringLiteral("companion_delegate_invited"));

    // The invited friend, 13800000002, signs in here (completing its
    // profile first), finds the invitation among its system messages and
    // accepts it.
    signOut();
    signInWithSmsCode(kFriend);
    completeOnboarding();
    QWidget *messages = reachOnTab(3, [&] { return driver->named("messages-page"); });
    ASSERT_NE(messages, nullptr) << standin->output().toStdString();
    auto *chats = qobject_cast<QAbstractItemView *>(
        driver->waitFor([&] { return driver->ofClass("orvat::ConversationListView"); }));
    ASSERT_NE(chats, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return clickRow(chats, QStringLiteral("系统消息")); }));
    auto *notices = qobject_cast<QAbstractItemView *>(driver->waitFor(
        [&] { return WindowDriver::anywhere(QStringLiteral("notification_list")); }));
    ASSERT_NE(notices, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] {
        return clickRow(notices, QStringLiteral("现场联系人邀请"));
    })) << standin->output().toStdString();
    QWidget *accept = driver->waitFor(
        [&] { return WindowDriver::anywhere(QStringLiteral("companion-delegate-accept")); });
    ASSERT_NE(accept, nullptr) << "the notice opens the grants page\n"
                               << standin->output().toStdString();
    EXPECT_EQ(static_cast<QAbstractButton *>(accept)->text(), QStringLiteral("确认成年并接受授权"));
    driver->snapshot(QStringLiteral("companion_delegate_grants"));
    driver->click(accept);
    ASSERT_NE(driver->waitFor(
                  [&] { return WindowDriver::buttonAnywhere(QStringLiteral("查看已授权预约")); }),
              nullptr)
        << standin->output().toStdString();
    driver->snapshot(QStringLiteral("companion_delegate_accepted"));

    // Back to the complete account the later roads expect.
    signOut();
    signInWithSmsCode(kCompleteAccount);
    ASSERT_TRUE(driver->waitUntil(
        [] { return WindowDriver::anywhere(QStringLiteral("login_page")) == nullptr; }));
}

} // namespace
