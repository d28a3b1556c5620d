/*
 * Feeds share-card JSON to `ChatSharePreview::fromJson` and checks which of three outcomes it
 * gives: public, restricted or unavailable. The tests start from one well-formed card and alter
 * it, so a failure points at the altered field.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/chat/chat_share_preview.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// The id and the like count are text here while the tests expect the numbers 12 and 7, so each use
// also covers reading numeric text.
Json available(const char *mode)
{
    return {{"status", "available"},
            {"disclosure_mode", mode},
            {"app_target", {{"type", "post"}, {"id", "12"}}},
            {"presentation",
             {{"title", "周末"}, {"summary", "s"}, {"metrics", {{"like_count", "7"}}}}}};
}

TEST(ChatSharePreview, PublicAndRestrictedCardsKeepTheirTarget)
{
    const auto card = ChatSharePreview::fromJson(available("public_summary"));
    EXPECT_EQ(card.state, ChatSharePreviewState::publicSummary);
    EXPECT_EQ(card.target, (ShareTarget{QStringLiteral("post"), 12}));
    ASSERT_TRUE(card.presentation);
    EXPECT_EQ(card.presentation->title, QStringLiteral("周末"));
    EXPECT_EQ(card.presentation->metrics.value(QStringLiteral("like_count")), 7);

    // This JSON still carries a full presentation; the mode alone makes the parser drop it while
    // keeping the target.
    const auto restricted = ChatSharePreview::fromJson(available("restricted_placeholder"));
    EXPECT_EQ(restricted.state, ChatSharePreviewState::restricted);
    EXPECT_EQ(restricted.target, (ShareTarget{QStringLiteral("post"), 12}));
    EXPECT_FALSE(restricted.presentation);
}

TEST(ChatSharePreview, EverythingElseIsUnavailable)
{
    // Works on a fresh copy for each call, so one broken field cannot carry over into the next
    // row.
    const auto changed = [](const char *key, const Json &value) {
        Json json = available("public_summary");
        json[key] = value;
        return json;
    };
    Json noPresentation = available("public_summary");
    noPresentation.erase("presentation");
    const Json cases[] = {
        changed("status", "expired"),
        changed("status", nullptr),
        changed("app_target", "post:12"),
        changed("app_target", {{"type", "user"}, {"id", 12}}),
        changed("app_target", {{"type", "post"}, {"id", 0}}),
        changed("app_target", {{"type", "post"}, {"id", "x"}}),
        changed("disclosure_mode", "full"),
        changed("presentation", "x"),
        noPresentation,
    };
    // Comparing with a default-constructed preview also proves that no target or presentation
    // survives from a half-valid card.
    for (const Json &json : cases)
        EXPECT_EQ(ChatSharePreview::fromJson(json), ChatSharePreview{}) << json.dump();
    // A root that is an array throws, unlike a bad field inside an object, which only makes the
    // card unavailable.
    EXPECT_THROW(ChatSharePreview::fromJson(Json::array()), FormatException);
}

} // namespace
