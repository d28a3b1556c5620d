// Phone numbers of address-book contacts: normalised to E.164, shown masked.
#include "app/models/friend/friend_contact.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(FriendContactTest, MainlandMobilesNormaliseAndEverythingElseIsNone)
{
    struct Case
    {
        const char *raw;
        std::optional<QString> normalised;
        const char *masked;
    };
    const Case cases[] = {
        {"138 0013-(8000)", QStringLiteral("+8613800138000"), "138****8000"},
        {"0086 13800138000", QStringLiteral("+8613800138000"), "138****8000"},
        {"+86 139-0000-1111", QStringLiteral("+8613900001111"), "139****1111"},
        {"12800138000", std::nullopt, "号码已隐藏"}, // second digit 2
        {"11800138000", std::nullopt, "号码已隐藏"},
        {"+1 415 555 0100", std::nullopt, "号码已隐藏"},
        {"1380013800", std::nullopt, "号码已隐藏"},
        {"", std::nullopt, "号码已隐藏"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(normalizeContactPhone(QString::fromUtf8(c.raw)), c.normalised);
        EXPECT_EQ(maskContactPhone(QString::fromUtf8(c.raw)), QString::fromUtf8(c.masked));
    }
}

} // namespace
