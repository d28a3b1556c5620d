// Phone numbers of address-book contacts: normalised to E.164, shown masked,
// and never shown in the clear through a contact's name either.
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

TEST(FriendContactTest, TheLabelMasksEveryMobileNumberANameCarries)
{
    struct Case
    {
        const char *name;
        const char *phone;
        const char *label;
    };
    const Case cases[] = {
        {"  妈妈  ", "+8613800138000", "通讯录：妈妈 · 138****8000"},
        {"", "+8613800138000", "通讯录：138****8000"},
        {"   ", "+8613800138000", "通讯录：138****8000"},
        // The whole name is a number: dropped, not shown twice.
        {"139 0000 1111", "+8613900001111", "通讯录：139****1111"},
        {"+86 139-0000-1111", "+8613900001111", "通讯录：139****1111"},
        // Numbers inside a name are masked where they stand.
        {"小王13900001111工作", "+8613900001111", "通讯录：小王139****1111工作 · 139****1111"},
        {"张三 +86 138-0013-8000 / 13900001111", "+8613800138000",
         "通讯录：张三 138****8000 / 139****1111 · 138****8000"},
        // Not a mainland mobile (second digit 2): left as it is.
        {"前台 12800138000", "+8613800138000", "通讯录：前台 12800138000 · 138****8000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(contactDisplayName(QString::fromUtf8(c.name), QString::fromUtf8(c.phone)),
                  QString::fromUtf8(c.label));
    }
}

} // namespace
