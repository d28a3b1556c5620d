/*
 * Checks who is offered when a member of the hiking group types a mention. The viewer is left out
 * of the answer, so momo sees the other three members in the order star, maple, letter. path()
 * builds the request and ids() reduces an answer to its user ids, which lets pages be compared
 * with the full list. Nothing here writes to the group.
 */
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class StandinChatGroupMentions : public StandinSocial
{
protected:
    QString path(const QString &query = {})
    {
        return QStringLiteral("/api/v1/chat-groups/%1/mention-candidates")
                   .arg(groupId(standin::kDemoHikeGroupId)) +
               query;
    }
    static std::vector<qint64> ids(const HttpResult &result)
    {
        std::vector<qint64> list;
        for (const json &item : result.data()["items"])
            list.push_back(item["user_id"].get<qint64>());
        return list;
    }
};

TEST_F(StandinChatGroupMentions, MembersSeeTheOtherActiveMembersPagedAndFiltered)
{
    const HttpResult all = get(kMomoPhone, path("?limit=20"));
    ASSERT_EQ(all.status, 200);
    EXPECT_EQ(ids(all),
              (std::vector<qint64>{idOf(kStarPhone), idOf(kMaplePhone), idOf(kLetterPhone)}));
    EXPECT_EQ(all.data()["items"][0]["im_user_id"], imIdOf(kStarPhone).toStdString());
    EXPECT_EQ(all.data()["has_more"], false);

    const HttpResult first = get(kMomoPhone, path("?limit=2"));
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.data()["has_more"], true);
    // The cursor goes back exactly as it was received; the test does not assume how it is formed.
    const QString cursor = QString::fromStdString(first.data()["next_cursor"].get<std::string>());
    const HttpResult rest = get(kMomoPhone, path("?limit=2&cursor=" + cursor));
    std::vector<qint64> paged = ids(first);
    for (qint64 id : ids(rest))
        paged.push_back(id);
    // Two and then one candidate must add up to the full list, with no one repeated or skipped at
    // the page break.
    EXPECT_EQ(paged, ids(all));

    const HttpResult named = get(kMomoPhone, path(QStringLiteral("?keyword=%E6%98%9F%E6%B2%B3")));
    EXPECT_EQ(ids(named), std::vector<qint64>{idOf(kStarPhone)});
}

TEST_F(StandinChatGroupMentions, OutsidersAreRefused)
{
    EXPECT_NE(get(kShopPhone, path()).status, 200);
}

} // namespace
