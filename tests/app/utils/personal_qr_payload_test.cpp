#include "app/utils/argument_error.h"
#include "app/utils/personal_qr_payload.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

TEST(PersonalQrPayload, AcceptsModernAndLegacyIds)
{
    const QString valid[] = {
        "abcdef", "A_1234", "z" + QString(19, u'9'), "Sorv_ID_2024", "0123456789abcdef01234567",
    };
    for (const auto &id : valid) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(personalQrPayload(id), "sorvane://user/" + id);
    }
}

TEST(PersonalQrPayload, RefusesOtherIdsWithAnArgumentError)
{
    const QString invalid[] = {
        "abcde",                    // 5 characters
        "a" + QString(20, u'b'),    // 21 characters
        "1abcdef",                  // starts with a digit
        "_abcdef",                  // starts with an underscore
        "0123456789ABCDEF01234567", // legacy form in upper case
        "0123456789abcdef0123456",  // legacy form one short
        " abcdef",                  // not trimmed
        "abcdef ",
        "abcdef\n",
        "abc-def",
        "ａbcdef",
        "",
    };
    for (const auto &id : invalid) {
        SCOPED_TRACE(id.toStdString());
        try {
            personalQrPayload(id);
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.value(), id);
            EXPECT_EQ(error.name(), QStringLiteral("sorvId"));
            EXPECT_EQ(error.message(), QStringLiteral("不是有效的 Sorv_ID"));
        }
    }
}

} // namespace
} // namespace orvat
