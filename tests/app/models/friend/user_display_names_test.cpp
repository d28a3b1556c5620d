/*
 * Checks how a display name is chosen from three lookup tables, tried by user id, then IM id, then
 * creator id, with the caller's own name as the last resort. One set of tables answers a row of
 * queries, and a default-built set shows that with nothing to look in the given name comes back
 * unchanged.
 */
#include "app/models/friend/user_display_names.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(UserDisplayNames, ResolvesByUserIdThenImIdThenCreatorId)
{
    // The padding around the remark for 7 must be trimmed away, while the blank remark for 8 must
    // still count as a hit.
    const UserDisplayNames names({{QStringLiteral("7"), QStringLiteral(" 老七 ")},
                                  {QStringLiteral("8"), QStringLiteral("  ")}},
                                 {{QStringLiteral("u7"), QStringLiteral("七号")},
                                  {QStringLiteral("u9"), QStringLiteral("九号")}},
                                 {{70, QStringLiteral("创作者七")}});
    struct Case
    {
        const char *what;
        UserNameQuery query;
        QString shown;
    };
    const QString given = QStringLiteral("昵称");
    for (const Case &c : {
             // All three ids match here with different names, so getting 老七 proves that the user
             // id goes first.
             Case{"by user id, trimmed",
                  {QStringLiteral("7"), QStringLiteral("u9"), 70, false},
                  QStringLiteral("老七")},
             Case{"by IM id",
                  {std::nullopt, QStringLiteral(" u9 "), 70, false},
                  QStringLiteral("九号")},
             Case{"by creator id",
                  {QStringLiteral("404"), QStringLiteral("u404"), 70, false},
                  QStringLiteral("创作者七")},
             Case{"a blank remark stops the search",
                  {QStringLiteral("8"), QStringLiteral("u9"), std::nullopt, false},
                  given},
             Case{"deleted", {QStringLiteral("7"), std::nullopt, std::nullopt, true}, given},
             Case{"nobody", {}, given},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(names.resolve(given, c.query), c.shown);
    }
    EXPECT_EQ(UserDisplayNames().resolve(given, {.userId = QStringLiteral("7")}), given);
}

} // namespace
