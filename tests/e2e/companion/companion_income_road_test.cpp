// The service person's income road through the real app and a real stand-in:
// 13800000004 signs in here, goes from the mine tab's companion block to the
// income view, sees the withdrawable balance, applies for a
// withdrawal of ¥100.00 to the verified recipient, the snack bar says so and
// "提现记录" lists it. Runs after the earlier roads, in their home and world,
// and leaves the complete account signed in.
#include "tests/e2e/road_test.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::e2e;

namespace {

const QString kServicePerson = QStringLiteral("13800000004");
const QString kApplied = QStringLiteral("提现申请已提交，请在记录中查看处理进度");

class CompanionIncomeRoad : public RoadTest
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

    // A shown label with exactly `text`, in any window.
    static QLabel *labelAnywhere(const QString &text)
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (QLabel *label : top->findChildren<QLabel *>())
                if (label->isVisible() && label->text() == text)
                    return label;
        }
        return nullptr;
    }
};

TEST_F(CompanionIncomeRoad, TheServicePersonWithdrawsToTheVerifiedRecipient)
{
    signOut();
    signInWithSmsCode(kServicePerson);
    ASSERT_TRUE(driver->waitUntil([] {
        return WindowDriver::anywhere(QStringLiteral("login_page")) == nullptr;
    })) << standin->output().toStdString();

    // The mine tab's companion block: its income tile when the account only
    // has history, else the invitation tile and its card's "查看提现".
    QWidget *tile = reachOnTab(4, [&]() -> QWidget * {
        if (QWidget *income = driver->named(QStringLiteral("companion-benefit-income")))
            return income;
        return driver->named(QStringLiteral("companion-benefit-invite"));
    });
    ASSERT_NE(tile, nullptr) << standin->output().toStdString();
    driver->scrollIntoView(tile);
    const auto applyButton = []() -> QWidget * {
        auto *button = qobject_cast<QPushButton *>(
            WindowDriver::anywhere(QStringLiteral("companion_income_apply")));
        return button && button->isEnabled() ? button : nullptr;
    };
    QWidget *apply = nullptr;
    if (tile->objectName() == QStringLiteral("companion-benefit-income")) {
        apply = driver->clickUntil(tile, applyButton);
    } else {
        QWidget *toIncome = driver->clickUntil(tile, [] {
            return WindowDriver::anywhere(QStringLiteral("companion_invitation_income"));
        });
        ASSERT_NE(toIncome, nullptr) << standin->output().toStdString();
        driver->scrollIntoView(toIncome);
        apply = driver->clickUntil(toIncome, applyButton);
    }
    ASSERT_NE(apply, nullptr) << standin->output().toStdString();
    auto *cash =
        qobject_cast<QLabel *>(WindowDriver::anywhere(QStringLiteral("companion_income_cash")));
    ASSERT_NE(cash, nullptr);
    EXPECT_TRUE(cash->text().startsWith(QStringLiteral("¥"))) << cash->text().toStdString();
    driver->snapshot(QStringLiteral("companion_income_view"));

    // The form: the verified recipient, ¥100, submit.
    QWidget *recipient = driver->clickUntil(
        apply, [] { return WindowDriver::anywhere(QStringLiteral("withdrawal-recipient")); });
    ASSERT_NE(recipient, nullptr) << standin->output().toStdString();
    QWidget *verified = driver->clickUntil(recipient, [] {
        return WindowDriver::anywhere(QStringLiteral("companion_recipient_rcp-4001"));
    });
    ASSERT_NE(verified, nullptr) << standin->output().toStdString();
    driver->click(verified);
    ASSERT_TRUE(driver->waitUntil([] {
        return WindowDriver::anywhere(QStringLiteral("companion_recipients_page")) == nullptr &&
               WindowDriver::anywhere(QStringLiteral("withdrawal-amount")) != nullptr;
    }));
    QWidget *amount = WindowDriver::anywhere(QStringLiteral("withdrawal-amount"));
    driver->type(amount, QStringLiteral("100"));
    auto *submit = qobject_cast<QPushButton *>(
        WindowDriver::anywhere(QStringLiteral("companion_withdrawal_submit")));
    ASSERT_NE(submit, nullptr);
    ASSERT_TRUE(driver->waitUntil([&] { return submit->isEnabled(); }));
    driver->snapshot(QStringLiteral("companion_withdrawal_form"));
    driver->click(submit);

    ASSERT_TRUE(driver->waitUntil([] { return labelAnywhere(kApplied) != nullptr; }))
        << standin->output().toStdString();
    QWidget *row = driver->waitFor(
        [] { return WindowDriver::anywhere(QStringLiteral("companion_withdrawal_row")); });
    ASSERT_NE(row, nullptr) << standin->output().toStdString();
    bool listed = false;
    for (QLabel *label : row->findChildren<QLabel *>())
        listed = listed || label->text() == QStringLiteral("¥100.00");
    EXPECT_TRUE(listed);
    driver->snapshot(QStringLiteral("companion_income_applied"));

    // Back to the complete account the later roads expect.
    signOut();
    signInWithSmsCode(kCompleteAccount);
    ASSERT_TRUE(driver->waitUntil(
        [] { return WindowDriver::anywhere(QStringLiteral("login_page")) == nullptr; }));
}

} // namespace
