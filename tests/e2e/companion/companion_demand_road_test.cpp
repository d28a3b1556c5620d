// A direct demand through the real app and a real stand-in: signed in as the
// buyer 13800000001, the home card's "发布需求" opens the demand form; the
// buyer picks a service, a date (the earliest the picker offers), duration,
// price and contact, agrees to the rules and publishes, and the new order
// opens waiting for a service person. Runs after the earlier roads, in their
// home and world.
#include "companion_booking_screen.h"
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

class CompanionDemandRoad : public RoadTest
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

    QWidget *visible(const QString &name) const
    {
        for (QWidget *widget : window->findChildren<QWidget *>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }
    QWidget *visibleAnywhere(const QString &name) const
    {
        QWidget *widget = WindowDriver::anywhere(name);
        return widget && widget->isVisible() ? widget : nullptr;
    }
    // The editor inside the form field `name`.
    QLineEdit *edit(const QString &name) const
    {
        QWidget *field = visible(name);
        return field ? field->findChild<QLineEdit *>() : nullptr;
    }
};

TEST_F(CompanionDemandRoad, TheHomeCardPublishesADemandThatWaitsForAServicePerson)
{
    QWidget *publish = reachOnTab(0, [&]() -> QWidget * {
        auto *button = qobject_cast<QAbstractButton *>(visible("companion-home-primary"));
        return button && button->text() == QStringLiteral("发布需求") ? button : nullptr;
    });
    ASSERT_NE(publish, nullptr) << "the home card offers a demand\n"
                                << standin->output().toStdString();
    driver->scrollIntoView(publish);
    driver->click(publish);
    QWidget *form = driver->waitFor([&] { return visible("companion-demand-form"); });
    ASSERT_NE(form, nullptr) << standin->output().toStdString();

    // Two services are open: none is chosen for the buyer.
    QWidget *service = visible("companion-demand-service");
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->accessibleDescription(), QStringLiteral("请选择服务类型"));
    driver->click(service);
    QWidget *first = driver->waitFor([&] { return visibleAnywhere("orvat-choice-0"); });
    ASSERT_NE(first, nullptr);
    driver->click(first);
    ASSERT_TRUE(driver->waitUntil([&] {
        QLineEdit *location = edit("companion-demand-location");
        return location && !location->text().isEmpty();
    })) << "the service brings its place";

    driver->type(edit("companion-demand-duration"), QStringLiteral("180"));
    driver->type(edit("companion-demand-offer"), QStringLiteral("288.5"));
    driver->type(edit("companion-demand-contact-name"), QStringLiteral("林女士"));
    driver->type(edit("companion-demand-contact-phone"), QStringLiteral("13800000001"));

    driver->click(visible("companion-demand-date"));
    QWidget *picker = driver->waitFor([&] { return visibleAnywhere("orvat-date-picker"); });
    ASSERT_NE(picker, nullptr);
    QAbstractButton *confirm = nullptr;
    for (auto *button : picker->findChildren<QAbstractButton *>())
        if (button->text() == QStringLiteral("确定"))
            confirm = button;
    ASSERT_NE(confirm, nullptr);
    driver->click(confirm);
    ASSERT_TRUE(driver->waitUntil([&] {
        QWidget *date = visible("companion-demand-date");
        return date && date->accessibleDescription().endsWith(QStringLiteral("日"));
    })) << "the earliest date is taken";

    auto *agreement = qobject_cast<QCheckBox *>(visible("companion-demand-agreement"));
    ASSERT_NE(agreement, nullptr);
    driver->scrollIntoView(agreement);
    driver->click(agreement);
    auto *submit = qobject_cast<QPushButton *>(visible("companion-demand-submit"));
    ASSERT_NE(submit, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return submit->isEnabled(); }));
    EXPECT_EQ(submit->text(), QStringLiteral("确认报价并发布需求"));
    driver->snapshot(QStringLiteral("companion_demand_filled"));

    driver->click(submit);
    ASSERT_TRUE(driver->waitUntil([&] {
        return CompanionBookingScreen(window.get()).shows(QStringLiteral("正在寻找合适的服务人员"));
    })) << "the demand opens as an order waiting for a service person\n"
        << standin->output().toStdString();
    EXPECT_EQ(visible("companion-demand-page"), nullptr) << "the form made way for the order";
    driver->snapshot(QStringLiteral("companion_demand_published"));
}

} // namespace
