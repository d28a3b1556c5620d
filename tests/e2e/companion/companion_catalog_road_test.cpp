// The service catalogue through the real app and a real stand-in: with new
// bookings closed for the buyer 13800000001 (the control), the home card
// offers "查看服务", which lists the stand-in's six products with the sales
// notice, every button disabled and the product of another workflow marked
// "预约暂未开放". Runs after the earlier roads, in their home and world, and
// opens sales again for the roads after it.
#include "tests/e2e/road_test.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

class CompanionCatalogRoad : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        startStandin();
        setSales(false);
        startClient();
    }

    void TearDown() override
    {
        if (standin)
            setSales(true);
        RoadTest::TearDown();
    }

    void setSales(bool enabled)
    {
        const auto [status, body] = control(
            QStringLiteral("/control/companion/sales"),
            {{QStringLiteral("phone"), kCompleteAccount}, {QStringLiteral("enabled"), enabled}},
            "PUT");
        EXPECT_EQ(status, 200) << body.toStdString();
    }

    QList<QPushButton *> productButtons() const
    {
        QList<QPushButton *> buttons;
        for (QPushButton *button :
             window->findChildren<QPushButton *>(QStringLiteral("companion-catalog-reserve")))
            if (button->isVisible())
                buttons.append(button);
        return buttons;
    }

    bool shows(const QString &text) const
    {
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
};

TEST_F(CompanionCatalogRoad, TheHomeCardsViewServicesListsTheCatalogue)
{
    QWidget *primary = reachOnTab(0, [&]() -> QWidget * {
        auto *found =
            window->findChild<QAbstractButton *>(QStringLiteral("companion-home-primary"));
        return found && found->isVisible() && found->text() == QStringLiteral("查看服务") ? found
                                                                                          : nullptr;
    });
    ASSERT_NE(primary, nullptr) << "closed sales offer the catalogue\n"
                                << standin->output().toStdString();
    driver->scrollIntoView(primary);
    driver->click(primary);

    ASSERT_TRUE(driver->waitUntil([&] { return productButtons().size() == 6; }))
        << standin->output().toStdString();
    EXPECT_TRUE(shows(QStringLiteral("当前暂未开放新预约，已有预约可继续查询和申请售后。")));
    EXPECT_TRUE(shows(QStringLiteral("迪士尼乐园一日同游")));
    EXPECT_TRUE(shows(QStringLiteral("480分钟 · ¥680.00")));
    int closed = 0;
    for (QPushButton *button : productButtons()) {
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
        closed += button->text() == QStringLiteral("预约暂未开放");
    }
    EXPECT_EQ(closed, 1);
}

} // namespace
