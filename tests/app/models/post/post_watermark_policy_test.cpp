/*
 * Checks how a watermark policy is read from JSON and how it then decides whether it applies to a
 * scope. The cases start from one valid document and alter parts of it, so a wrong result points
 * at the altered key. Odd flag values quietly read as false, while a misshapen list, text or
 * version throws FormatException and yields no policy at all.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/post/post_watermark_policy.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

Json policyJson()
{
    return {{"eligible", true},       {"available", true},        {"enabled", true},
            {"scopes", {"personal"}}, {"watermark_text", "阿澈"}, {"token", "tok-1"},
            {"version", 12}};
}

} // namespace

TEST(PostWatermarkPolicy, FlagsCountOnlyWhenExactlyTrue)
{
    // These values come close to true without being the JSON boolean: the text "true", the number
    // 1 and null. Each must read as false rather than throw.
    for (const Json &odd : {Json("true"), Json(1), Json(nullptr)}) {
        Json data = policyJson();
        data["eligible"] = odd;
        data["available"] = odd;
        data["enabled"] = odd;
        const PostWatermarkPolicy policy = PostWatermarkPolicy::fromJson(data);
        EXPECT_FALSE(policy.eligible) << odd.dump();
        EXPECT_FALSE(policy.available) << odd.dump();
        EXPECT_FALSE(policy.enabled) << odd.dump();
    }
    const PostWatermarkPolicy policy = PostWatermarkPolicy::fromJson(policyJson());
    EXPECT_TRUE(policy.eligible && policy.available && policy.enabled);
    EXPECT_EQ(policy.watermarkText, QString::fromUtf8("阿澈"));
    EXPECT_EQ(policy.token, QStringLiteral("tok-1"));
}

TEST(PostWatermarkPolicy, VersionIsAnyNumberTruncated)
{
    // Truncation goes toward zero, so -3.7 gives -3, where rounding down would give -4.
    for (const auto &[value, expected] :
         {std::pair{Json(12), qint64(12)}, {Json(12.9), 12}, {Json(-3.7), -3}, {Json(0), 0}}) {
        Json data = policyJson();
        data["version"] = value;
        EXPECT_EQ(PostWatermarkPolicy::fromJson(data).version, expected) << value.dump();
    }
}

TEST(PostWatermarkPolicy, AMisshapenFieldFailsTheWholeRead)
{
    struct Case
    {
        const char *what;
        const char *key;
        Json value;
    };
    for (const Case &c : {
             Case{"scopes not an array", "scopes", Json("personal")},
             Case{"scopes with a number", "scopes", Json::array({"personal", 3})},
             Case{"scopes missing", "scopes", Json()},
             Case{"text missing", "watermark_text", Json()},
             Case{"token not a string", "token", Json(7)},
             Case{"version as text", "version", Json("12")},
             Case{"version missing", "version", Json()},
         }) {
        SCOPED_TRACE(c.what);
        Json data = policyJson();
        // A null value in the table means that the key is removed, so an explicit null in the
        // document is not tried here.
        if (c.value.is_null())
            data.erase(c.key);
        else
            data[c.key] = c.value;
        EXPECT_THROW(PostWatermarkPolicy::fromJson(data), FormatException);
    }
    EXPECT_THROW(PostWatermarkPolicy::fromJson(Json::array()), FormatException);
}

TEST(PostWatermarkPolicy, AppliesNeedsEligibleEnabledAndTheScopeButNotAvailability)
{
    PostWatermarkPolicy policy = PostWatermarkPolicy::fromJson(policyJson());
    // Availability is switched off first and stays off, which shows that applies() does not look
    // at it.
    policy.available = false;
    EXPECT_TRUE(policy.applies(QStringLiteral("personal")));
    EXPECT_FALSE(policy.applies(QStringLiteral("community")));
    policy.eligible = false;
    EXPECT_FALSE(policy.applies(QStringLiteral("personal")));
    // Eligibility is restored before enabled is cleared, so the last refusal can come from enabled
    // alone.
    policy.eligible = true;
    policy.enabled = false;
    EXPECT_FALSE(policy.applies(QStringLiteral("personal")));
}

TEST(PostWatermarkPolicy, ScopesAreOrderedAsTheTableWhateverTheTapOrder)
{
    // Of the four inputs two remain: the unknown scope is dropped, the second "community" is
    // merged with the first, and "creator" moves ahead of it.
    EXPECT_EQ(PostWatermarkPolicy::orderedScopes(
                  {QStringLiteral("community"), QStringLiteral("unknown"),
                   QStringLiteral("creator"), QStringLiteral("community")}),
              (QStringList{QStringLiteral("creator"), QStringLiteral("community")}));
    EXPECT_EQ(PostWatermarkPolicy::scopeLabel(QStringLiteral("personal")),
              QString::fromUtf8("普通动态"));
    EXPECT_TRUE(PostWatermarkPolicy::scopeLabel(QStringLiteral("other")).isEmpty());
}
