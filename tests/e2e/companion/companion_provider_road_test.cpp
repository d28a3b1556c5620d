// The service person's road through the real app and a real stand-in: the
// buyer 13800000001 publishes a demand (through the control); 13800000004
// signs in here, goes from the order list to "接单工作台", opens the newest
// open request and claims it; the buyer accepts and pays (control), the
// progress reads "预约已生效", and from the order page the service person
// verifies the start code the buyer shows, so the order reads "服务进行中".
// Runs after the earlier roads, in their home and world, and leaves the
// complete account signed in.
#include "companion_booking_screen.h"
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kServicePerson = QStringLiteral("13800000004");

class CompanionProviderRoad : public RoadTest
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

    QJsonObject dataOf(const QByteArray &body) const
    {
        const QJsonObject root = QJsonDocument::fromJson(body).object();
        return root.value(QStringLiteral("data")).toObject();
    }

    QJsonObject stored(const QString &id)
    {
        return dataOf(
            control(QStringLiteral("/control/companion/bookings/%1").arg(id), {}, "GET").second);
    }

    std::pair<int, QByteArray> act(const QString &id, const QString &action)
    {
        return control(QStringLiteral("/control/companion/bookings/%1/act").arg(id),
                       {{QStringLiteral("action"), action}});
    }

    // The shown text of the label named `name`, empty when none shows.
    QString labelText(const QString &name) const
    {
        auto *label = qobject_cast<QLabel *>(WindowDriver::anywhere(name));
        return label && label->isVisible() ? label->text() : QString();
    }

    // The topmost shown "查看需求" of the open requests.
    QAbstractButton *firstRequestButton() const
    {
        QAbstractButton *first = nullptr;
        int top = 0;
        for (QWidget *topLevel : QApplication::topLevelWidgets()) {
            for (auto *button : topLevel->findChildren<QAbstractButton *>(
                     QStringLiteral("companion-provider-card-open"))) {
                if (!button->isVisible() || button->text() != QStringLiteral("查看需求"))
                    continue;
                const int y = button->mapToGlobal(QPoint()).y();
                if (!first || y < top) {
                    first = button;
                    top = y;
                }
            }
        }
        return first;
    }
};

TEST_F(CompanionProviderRoad, TheServicePersonClaimsADemandAndStartsTheService)
{
    const auto [published, answer] =
        control(QStringLiteral("/control/companion/demands"), {{QStringLiteral("days"), 4}});
    ASSERT_EQ(published, 200) << answer.toStdString();
    const QString id = dataOf(answer).value(QStringLiteral("id")).toString();
    ASSERT_FALSE(id.isEmpty());

    signOut();
    signInWithSmsCode(kServicePerson);
    // Signed in once the login page is gone (before that it would sign the
    // complete account in instead).
    ASSERT_TRUE(driver->waitUntil([] {
        return WindowDriver::anywhere(QStringLiteral("login_page")) == nullptr;
    })) << standin->output().toStdString();

    // Home's order row, then the order list's way to the workbench.
    QWidget *recent = reachOnTab(0, [&]() -> QWidget * {
        QWidget *found = window->findChild<QWidget *>(QStringLiteral("companion-home-recent"));
        return found && found->isVisible() ? found : nullptr;
    });
    if (!recent)
        driver->snapshot(QStringLiteral("companion_provider_no_home"));
    ASSERT_NE(recent, nullptr) << standin->output().toStdString();
    driver->scrollIntoView(recent);
    driver->click(recent);
    QWidget *workbenchEntry = driver->waitFor([] {
        QWidget *entry = WindowDriver::anywhere(QStringLiteral("companion_bookings_workbench"));
        return entry && entry->isVisible() ? entry : nullptr;
    });
    ASSERT_NE(workbenchEntry, nullptr) << standin->output().toStdString();
    driver->click(workbenchEntry);
    ASSERT_NE(driver->waitFor(
                  [] { return WindowDriver::anywhere(QStringLiteral("companion_provider_page")); }),
              nullptr);
    ASSERT_NE(driver->waitFor([] {
        return WindowDriver::anywhere(QStringLiteral("provider-accepting-switch"));
    }),
              nullptr)
        << "the approved layout shows";

    QAbstractButton *open = nullptr;
    ASSERT_TRUE(driver->waitUntil([&] { return (open = firstRequestButton()) != nullptr; }))
        << standin->output().toStdString();
    // The cards sit under the profile and the tools: scroll the newest into
    // the window first (the list may hand its row widget to another card).
    for (int attempt = 0; attempt < 4 && open; ++attempt) {
        const QRect onScreen(open->mapTo(window.get(), QPoint()), open->size());
        if (window->rect().contains(onScreen))
            break;
        driver->scrollIntoView(open);
        driver->waitUntil([] { return false; }, 300);
        open = firstRequestButton();
    }
    ASSERT_NE(open, nullptr);
    driver->snapshot(QStringLiteral("companion_provider_workbench"));
    driver->click(open);
    QWidget *claim = driver->waitFor([] {
        auto *button = qobject_cast<QPushButton *>(
            WindowDriver::anywhere(QStringLiteral("companion-request-claim")));
        return button && button->isEnabled() ? button : nullptr;
    });
    ASSERT_NE(claim, nullptr) << standin->output().toStdString();
    EXPECT_EQ(static_cast<QPushButton *>(claim)->text(), QStringLiteral("抢占预约"));
    driver->snapshot(QStringLiteral("companion_provider_request"));
    driver->click(claim);
    ASSERT_TRUE(driver->waitUntil([&] {
        return labelText(QStringLiteral("companion-progress-headline")) ==
               QStringLiteral("已抢占，等待用户确认");
    })) << standin->output().toStdString();
    ASSERT_EQ(stored(id).value(QStringLiteral("status")).toString(),
              QStringLiteral("CANDIDATE_HELD"))
        << "the published demand is the one claimed";

    // The buyer accepts and pays in the phone app.
    ASSERT_EQ(act(id, QStringLiteral("accept")).first, 200);
    ASSERT_EQ(control(QStringLiteral("/control/companion/bookings/%1/pay").arg(id), {}).first, 200);
    QWidget *refresh = WindowDriver::anywhere(QStringLiteral("companion-progress-refresh"));
    ASSERT_NE(refresh, nullptr);
    driver->click(refresh);
    ASSERT_TRUE(driver->waitUntil([&] {
        return labelText(QStringLiteral("companion-progress-headline")) ==
               QStringLiteral("预约已生效");
    })) << standin->output().toStdString();
    driver->snapshot(QStringLiteral("companion_provider_progress"));

    // The buyer shows the start code; the service person enters it.
    const auto [shown, codeAnswer] = act(id, QStringLiteral("start_code"));
    ASSERT_EQ(shown, 200) << codeAnswer.toStdString();
    const QString code = dataOf(codeAnswer).value(QStringLiteral("code")).toString();
    ASSERT_FALSE(code.isEmpty());
    QWidget *order = WindowDriver::anywhere(QStringLiteral("companion-progress-order"));
    ASSERT_NE(order, nullptr);
    driver->click(order);
    CompanionBookingScreen booking(window.get());
    QPushButton *start = nullptr;
    ASSERT_TRUE(driver->waitUntil([&] { return (start = booking.action("start")) != nullptr; }))
        << standin->output().toStdString();
    EXPECT_EQ(start->text(), QStringLiteral("验证并开始服务"));
    driver->scrollIntoView(start);
    driver->click(start);
    QWidget *dialog = driver->waitFor(
        [] { return WindowDriver::anywhere(QStringLiteral("companion-text-dialog")); });
    ASSERT_NE(dialog, nullptr);
    auto *field = dialog->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    driver->type(field, code);
    QPushButton *confirm = nullptr;
    for (auto *button : dialog->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("确认"))
            confirm = button;
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return confirm->isEnabled(); }));
    driver->click(confirm);
    ASSERT_TRUE(driver->waitUntil([&] { return booking.shows(QStringLiteral("服务进行中")); }))
        << standin->output().toStdString();
    EXPECT_EQ(stored(id).value(QStringLiteral("status")).toString(), QStringLiteral("IN_SERVICE"));
    driver->snapshot(QStringLiteral("companion_provider_in_service"));

    // Back to the complete account the later roads expect.
    signOut();
    signInWithSmsCode(kCompleteAccount);
    ASSERT_TRUE(driver->waitUntil(
        [] { return WindowDriver::anywhere(QStringLiteral("login_page")) == nullptr; }));
}

} // namespace
