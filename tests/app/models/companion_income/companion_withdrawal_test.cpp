/*
 * Pins down the money rules of a companion's withdrawal, with amounts held as whole fen in a
 * qint64. Typed yuan text is parsed to fen, an account is judged for eligibility, its largest
 * withdrawal is worked out, and fen are formatted back to yuan. Withdrawals go in steps of 10000
 * fen, and the parser and the maximum share one cap of 1000000000000 fen.
 */
#include "app/models/companion_income/companion_withdrawal.h"

#include <gtest/gtest.h>
#include <limits>

using namespace orvat;

namespace {

TEST(CompanionWithdrawalMinor, ReadsYuanWithUpToTwoDecimalsAsFen)
{
    // An empty optional means the text was refused, which differs from the valid amount 0 that "0"
    // gives.
    struct Case
    {
        const char *text;
        std::optional<qint64> minor;
    };
    // A single decimal counts as tenths: "100.5" is 100 * 100 + 50 = 10050, while "100.05" is
    // 10005. Signs, exponents, separators, blanks, a third decimal, and a dot without digits on
    // both sides are refused.
    const Case cases[] = {
        {"100", 10000},
        {"100.5", 10050},
        {"100.05", 10005},
        {"300.00", 30000},
        {"007", 700},
        {"0", 0},
        {"0.01", 1},
        {"10000000000", 1000000000000LL},        // the cap itself
        {"0000000000000000000000000100", 10000}, // zeros do not count as digits
        {"10000000000.01", std::nullopt},        // one fen above the cap
        {"99999999999", std::nullopt},
        {"123456789012345678901234567890", std::nullopt}, // would overflow qint64
        {"100.001", std::nullopt},
        {"1e4", std::nullopt},
        {"-100", std::nullopt},
        {"+100", std::nullopt},
        {" ", std::nullopt},
        {"", std::nullopt},
        {"100.", std::nullopt},
        {".5", std::nullopt},
        {"1,000", std::nullopt},
        {"１００", std::nullopt}, // full-width digits
        {"١٠٠", std::nullopt},    // Arabic-Indic digits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(companionWithdrawalMinor(QString::fromUtf8(c.text)), c.minor);
    }
}

TEST(CompanionWithdrawal, EligibilityNeedsEveryConditionAndOneStepOfCash)
{
    // The baseline passes each condition, so a refusal below can come from nothing but the one
    // change made to its copy.
    CompanionAccount open;
    open.cashChannelEnabled = true;
    open.availableCashMinor = 35000;
    EXPECT_TRUE(companionWithdrawalAllowed(open));

    struct Case
    {
        const char *name;
        void (*change)(CompanionAccount &);
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
    const Case refused[] = {
        {"channel closed", [](CompanionAccount &a) { a.cashChannelEnabled = false; }},
        {"restricted", [](CompanionAccount &a) { a.withdrawalRestricted = true; }},
        {"used today", [](CompanionAccount &a) { a.withdrawalUsedToday = true; }},
        {"one fen of debt", [](CompanionAccount &a) { a.cashDebtMinor = 1; }},
        {"¥99.99", [](CompanionAccount &a) { a.availableCashMinor = 9999; }},
        {"negative cash", [](CompanionAccount &a) { a.availableCashMinor = -1; }},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        CompanionAccount account = open;
        c.change(account);
        EXPECT_FALSE(companionWithdrawalAllowed(account));
    }
    open.availableCashMinor = 10000;
    EXPECT_TRUE(companionWithdrawalAllowed(open)) << "exactly one step";
}

TEST(CompanionWithdrawal, TheMaximumIsWholeStepsOfTheCashWithinTheCap)
{
    // Cash is rounded down to a whole step: 35000 holds three steps and gives 30000, and 9999
    // holds none. Negative cash gives 0, not a negative maximum, and the largest qint64 is held to
    // the cap.
    const std::pair<qint64, qint64> cases[] = {
        {35000, 30000}, {9999, 0},   {10000, 10000},
        {0, 0},         {-50000, 0}, {std::numeric_limits<qint64>::max(), 1000000000000LL},
    };
    for (const auto &[cash, maximum] : cases) {
        SCOPED_TRACE(cash);
        CompanionAccount account;
        account.availableCashMinor = cash;
        EXPECT_EQ(companionWithdrawalMaximumMinor(account), maximum);
    }
    // Two decimals are written in each case, with a leading zero below one yuan, so 5 fen reads
    // 0.05.
    EXPECT_EQ(companionWithdrawalYuan(30000), QStringLiteral("300.00"));
    EXPECT_EQ(companionWithdrawalYuan(1000000000000LL), QStringLiteral("10000000000.00"));
    EXPECT_EQ(companionWithdrawalYuan(5), QStringLiteral("0.05"));
}

} // namespace
