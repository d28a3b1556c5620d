/*
 * Runs a table of candidate names through `bookmarkGroupNameError` against one shared list of
 * stored groups and compares the optional message it returns. An empty result means the name is
 * accepted, so rows that expect `std::nullopt` matter as much as the refusals. Several rows rely
 * on the same stored group, so changing a group in the list can change the meaning of more than
 * one row.
 */
#include "app/models/bookmark_group/bookmark_group_name_error.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

BookmarkGroup group(const char *id, const QString &name)
{
    return BookmarkGroup{QString::fromUtf8(id), name, std::nullopt};
}

const QString duplicate = QStringLiteral("已有同名分组，请换个名称");

} // namespace

TEST(BookmarkGroupNameErrorTest, RefusesANameWhoseKeyAnotherGroupHas)
{
    // A lone high surrogate cannot be typed as a character, so it is appended to form malformed
    // UTF-16.
    QString unpaired = QStringLiteral("坏");
    unpaired += QChar(0xD800);
    const QList<BookmarkGroup> groups = {
        group("g1", QStringLiteral("Straße")),
        group("g2", QStringLiteral(" 旅行 ")),
        group("g3", QStringLiteral("Cafe\u0301")),
        // Names the rules refuse stand in the list without matching anything.
        group("g4", unpaired),
        group("g5", QStringLiteral("全部收藏")),
    };
    struct Case
    {
        const char *name;
        QString text;
        std::optional<QString> excludingId;
        std::optional<QString> error;
    };
    // `Straße` has 6 characters and `STRASSE` has 7, yet they collide, so lower-casing character
    // by character would not be enough. Excluding `g1` removes the one group that matches;
    // excluding `g2` leaves it in place.
    const Case cases[] = {
        {"STRASSE when creating", QStringLiteral("STRASSE"), std::nullopt, duplicate},
        {"strasse when creating", QStringLiteral("strasse"), std::nullopt, duplicate},
        {"a group renamed to its own name in other case", QStringLiteral("STRASSE"),
         QStringLiteral("g1"), std::nullopt},
        {"another group renamed to it", QStringLiteral("strasse"), QStringLiteral("g2"), duplicate},
        {"the same name after trimming", QStringLiteral("旅行\u3000"), std::nullopt, duplicate},
        {"the same name in another form", QStringLiteral("caf\u00E9"), std::nullopt, duplicate},
        {"a new name", QStringLiteral("美食"), std::nullopt, std::nullopt},
        {"a new name when renaming", QStringLiteral("美食"), QStringLiteral("g2"), std::nullopt},
        {"an unknown id excludes nothing", QStringLiteral("旅行"), QStringLiteral("g9"), duplicate},
        {"a parse failure comes first", QStringLiteral("  "), std::nullopt,
         QStringLiteral("请输入分组名称")},
        {"a system name", QStringLiteral("未分组"), std::nullopt,
         QStringLiteral("请勿使用系统分组名称")},
        {"the refused stored name", QStringLiteral("坏"), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bookmarkGroupNameError(c.text, groups, c.excludingId), c.error);
    }
    EXPECT_EQ(bookmarkGroupNameError(QStringLiteral("任意"), {}, std::nullopt), std::nullopt);
}
