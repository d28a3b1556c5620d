/*
 * Runs three yes-or-no checks, for mobile numbers, SMS codes and passwords, over tables of sample
 * texts. They differ in their view of blanks: the mobile check ignores them at both ends, the code
 * check refuses them, and the password check counts them as characters. Required letters and
 * digits must be ASCII in all three.
 */
#include "app/utils/input_validators.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

struct Case
{
    QString text;
    bool expected;
};

// The trace puts the text in quotes, so that blanks at its ends can be seen when a case fails.
void expectAll(bool (*check)(const QString &), std::initializer_list<Case> cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE("\"" + c.text.toStdString() + "\"");
        EXPECT_EQ(check(c.text), c.expected);
    }
}

TEST(InputValidators, IsMobile)
{
    // Blanks are trimmed at the ends only. Inner blanks, hyphens and a country code are refused,
    // not stripped out.
    expectAll(InputValidators::isMobile,
              {
                  {"13812345678", true},
                  {"19999999999", true},
                  {"  13812345678\t", true},
                  {"\u300013812345678", true}, // ideographic space is a blank too
                  {"12812345678", false},      // second digit 2
                  {"23812345678", false},
                  {"1381234567", false},
                  {"138123456789", false},
                  {"+8613812345678", false},
                  {"8613812345678", false},
                  {"138 1234 5678", false},
                  {"138-1234-5678", false},
                  {"13812345678\nx", false},
                  {"１３８１２３４５６７８", false}, // full-width digits
                  {"1٣٨١٢٣٤٥٦٧٨", false},            // Arabic-Indic digits
                  {"", false},
              });
}

TEST(InputValidators, IsSmsCode)
{
    // This is a check of characters, not of a number: "+12345" and "0x1234" are six characters
    // long and still fail, while leading zeros are fine.
    expectAll(InputValidators::isSmsCode, {
                                              {"123456", true},
                                              {"000000", true},
                                              {"12345", false},
                                              {"1234567", false},
                                              {"+12345", false},
                                              {"-12345", false},
                                              {" 123456", false},
                                              {"123456 ", false},
                                              {"123456\n", false},
                                              {"123 456", false},
                                              {"0x1234", false},
                                              {"１２３４５６", false},
                                              {"١٢٣٤٥٦", false},
                                              {"12345६", false}, // Devanagari six
                                              {"", false},
                                          });
}

TEST(InputValidators, IsPassword)
{
    // The length runs from 8 to 64 units and needs an ASCII letter and an ASCII digit; other
    // characters add to the length alone. " abc 123 " has 9 units and passes, but trimmed it would
    // have 7 and fail.
    expectAll(InputValidators::isPassword,
              {
                  {"abcdefg1", true},
                  {"1234567A", true},
                  {"a1" + QString(62, u'x'), true},  // 64 units
                  {"a1" + QString(63, u'x'), false}, // 65 units
                  {"abcdef1", false},                // 7 units
                  {"abcdefgh", false},
                  {"12345678", false},
                  {"密码密码密码密码1", false}, // letters that are not ASCII
                  {"ａｂｃｄｅｆｇ1", false},   // full-width letters
                  {"abcdefg１", false},         // full-width digit
                  {"abcdefg٣", false},          // Arabic-Indic digit
                  {" abc 123 ", true},          // untrimmed, blanks count
                  {"密码abc1234", true},
              });
}

} // namespace
} // namespace orvat
