/*
 * Checks how a flat friend list becomes lettered sections and how the letter rail follows them.
 * friendSectionLetter picks a friend's section, buildFriendSections filters, groups and sorts
 * using remarks and a query, and activeFriendSection with highlightedRailLetter turn a scroll
 * position into the letter to light. The friends are built in memory by a small helper, so each
 * test states just the fields its rule depends on.
 */
#include "app/stores/friend/friend_conversation_remarks.h"
#include "app/viewmodels/messages/friend_sections.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

// Without an imId the friend gets one made from the id, such as im_3, so friends with different
// ids never share one by accident.
FriendSummary person(qint64 id, const QString &nickname, const QString &sortKey,
                     const QString &imId = {})
{
    FriendSummary f;
    f.friendUserId = id;
    f.nickname = nickname;
    f.nicknameSortKey = sortKey;
    f.imUserId = imId.isEmpty() ? QStringLiteral("im_%1").arg(id) : imId;
    return f;
}

QStringList lettersOf(const QList<FriendSection> &sections)
{
    QStringList letters;
    for (const auto &s : sections)
        letters.append(s.letter);
    return letters;
}

TEST(FriendSections, SectionLetterComesFromTheSortKeyThenTheNicknameElseHash)
{
    struct Case
    {
        const char *nickname;
        const char *sortKey;
        const char *letter;
    };
    // The first character after trimming decides, and it must be a plain Latin letter: "É" goes to
    // "#". A sort key that starts with something else does not settle the matter, because "bob"
    // with the key "李" still lands in B through the nickname.
    const Case cases[] = {
        {"张三", "zhangsan", "Z"}, {"张三", "  Zhang", "Z"}, {"amy", "", "A"},
        {"😀笑笑", "", "#"},        {"王五", "9wang", "#"},   {"王五", "  ", "#"},
        {"Émile", "", "#"},        {"李四", "", "#"},        {"bob", "李", "B"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(friendSectionLetter(
                      person(1, QString::fromUtf8(c.nickname), QString::fromUtf8(c.sortKey))),
                  QString::fromUtf8(c.letter))
            << c.nickname << " / " << c.sortKey;
    }
}

TEST(FriendSections, LowerCaseZSortsUnderZAndEmojiUnderHashWhichComesLast)
{
    const QList<FriendSummary> friends{
        person(1, QStringLiteral("😀笑笑"), QString()),
        person(2, QStringLiteral("周"), QStringLiteral("zhou")),
        person(3, QStringLiteral("安"), QStringLiteral("an")),
        person(4, QStringLiteral("Zed"), QStringLiteral("Zed")),
    };
    const auto sections = buildFriendSections(friends, {}, {});
    // The inner parentheses keep the commas of the braced list from splitting the macro's
    // arguments. ASSERT stops the test here, before a missing section could be indexed below.
    ASSERT_EQ(lettersOf(sections), (QStringList{"A", "Z", "#"}));
    ASSERT_EQ(sections[1].entries.size(), 2);
    EXPECT_EQ(sections[1].entries[0].person.friendUserId, 4); // "zed" < "zhou"
    EXPECT_EQ(sections[1].entries[1].person.friendUserId, 2);
    EXPECT_EQ(sections[2].entries[0].person.friendUserId, 1);
}

TEST(FriendSections, WithinASectionOrderIsSortKeyThenNicknameThenUserId)
{
    // Keys compare trimmed and without case, so "same", "SAME" and "same " tie. "sa" sorts before
    // them, which puts 1 first. Nickname "a" then beats "b", leaving 9 last, and the user id
    // orders the two called "a" as 2, 3.
    const QList<FriendSummary> friends{
        person(9, QStringLiteral("b"), QStringLiteral("same")),
        person(3, QStringLiteral("a"), QStringLiteral("SAME")),
        person(2, QStringLiteral("a"), QStringLiteral("same ")),
        person(1, QStringLiteral("c"), QStringLiteral("sa")),
    };
    const auto sections = buildFriendSections(friends, {}, {});
    ASSERT_EQ(sections.size(), 1);
    QList<qint64> ids;
    for (const auto &e : sections[0].entries)
        ids.append(e.person.friendUserId);
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3, 9}));
}

TEST(FriendSections, SearchLooksAtRemarkNicknameAndSortKeyAndTitlesPreferTheRemark)
{
    const QList<FriendSummary> friends{
        person(1, QStringLiteral("张三"), QStringLiteral("zhangsan"), QStringLiteral("u1")),
        person(2, QStringLiteral("李四"), QStringLiteral("lisi"), QStringLiteral("u2")),
        person(3, QStringLiteral("Wang"), QStringLiteral("wang"), QStringLiteral("u3")),
    };
    // The key is built from the same im id and user id as friend 2 above; with either one
    // different the remark would not be found. Its padding must be gone when it is shown as a
    // title.
    const QHash<QString, QString> remarks{
        {friendRemarkKey(QStringLiteral("u2"), 2), QStringLiteral(" 老李 ")}};
    struct Case
    {
        const char *query;
        QList<qint64> ids;
    };
    // An empty query keeps everyone, in section order L, W, Z, hence 2, 3, 1. "老李" can match
    // through the remark alone, "张" through the nickname and "zhang" through the sort key.
    const Case cases[] = {
        {"", {2, 3, 1}}, {"老李", {2}}, {"zhang", {1}}, {"wang", {3}}, {"张", {1}}, {"nobody", {}},
    };
    for (const Case &c : cases) {
        QList<qint64> ids;
        for (const auto &s : buildFriendSections(friends, remarks, QString::fromUtf8(c.query))) {
            for (const auto &e : s.entries)
                ids.append(e.person.friendUserId);
        }
        EXPECT_EQ(ids, c.ids) << c.query;
    }
    const auto all = buildFriendSections(friends, remarks, {});
    // The remark replaces the title but not the section: friend 2 stays under L because of the key
    // "lisi". Friend 3 has no remark and falls back to the nickname.
    EXPECT_EQ(all[0].entries[0].title, QStringLiteral("老李"));
    EXPECT_EQ(all[1].entries[0].title, QStringLiteral("Wang"));
}

TEST(FriendSections, ActiveSectionFollowsTheScrollPosition)
{
    // Each pair holds a section letter and the scroll position of its header, in ascending order.
    const QList<QPair<QString, int>> three{{"A", 0}, {"K", 400}, {"#", 900}};
    struct Case
    {
        QList<QPair<QString, int>> headers;
        int value;
        const char *active;
    };
    const Case cases[] = {
        {{}, 0, ""},        {{{"M", 300}}, 500, "M"}, // one section wins wherever the list is
        {three, 0, "A"},                              // top of the range
        {three, 1000, "#"},                    // bottom of the range, header still below the top
        {three, 399, "A"},  {three, 400, "K"}, // header exactly at the top counts
        {three, 899, "K"},
    };
    for (const Case &c : cases) {
        // The fields after the headers are the scroll value and the two ends of its range. No
        // headers at all gives an empty letter.
        EXPECT_EQ(activeFriendSection({c.headers, c.value, 0, 1000}), QString::fromUtf8(c.active))
            << c.value;
    }
    // A header the rail glided to rests just below the top and still counts.
    EXPECT_EQ(activeFriendSection({three, 380, 0, 1000, 25}), QStringLiteral("K"));
    // The last field is a tolerance added to the position: 380 + 25 = 405 reaches K's header at
    // 400, while 370 + 25 = 395 does not.
    EXPECT_EQ(activeFriendSection({three, 370, 0, 1000, 25}), QStringLiteral("A"));
}

TEST(FriendSections, RailLightsTheActiveLetterOrElseTheFirstPresentOne)
{
    EXPECT_EQ(highlightedRailLetter("K", {"A", "K"}), QStringLiteral("K"));
    // "A" has no section here, so the first present letter is lit instead; with no sections
    // nothing is lit.
    EXPECT_EQ(highlightedRailLetter("A", {"M"}), QStringLiteral("M"));
    EXPECT_EQ(highlightedRailLetter("A", {}), QString());
    // There are 26 entries ahead of the closing "#", which stands last just as its section does in
    // the list.
    EXPECT_EQ(alphabetRailLetters().size(), 27);
    EXPECT_EQ(alphabetRailLetters().back(), QStringLiteral("#"));
}

} // namespace
} // namespace orvat
