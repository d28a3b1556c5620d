/*
 * Feeds a mention panel fixed inputs and checks what it shows and reports. Everything goes through
 * setInputs, whose fields are the open flag, the loading flag, the candidates, an optional error,
 * and the pick and retry callbacks. The first test walks a table of states with a fresh panel for
 * each. The second keeps one panel and gives it new inputs twice, so later inputs must take over
 * from earlier ones.
 */
#include "app/components/conversation/composer/conversation_mention_panel.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

ConversationMentionCandidate candidate(qint64 id, const char *nickname, const char *role)
{
    // The nickname is decoded as UTF-8 because the tests pass Chinese text; the role is plain
    // ASCII. The id is repeated in the last field, so id 2 gives "im_2".
    return {id,
            QString::fromUtf8(nickname),
            QString::fromLatin1(role),
            {},
            QStringLiteral("im_") + QString::number(id)};
}

} // namespace

TEST(ConversationMentionPanel, ShowsLoadingFailureNoMatchOrTheMembers)
{
    struct Case
    {
        const char *name;
        bool loading;
        std::optional<QString> error;
        QList<ConversationMentionCandidate> candidates;
        QString status;
        bool retry;
        int rows;
    };
    const QList<ConversationMentionCandidate> two{candidate(1, "老王", "owner"),
                                                  candidate(2, "小李", "member")};
    // Results win over both loading and an error: with two candidates the status stays empty and
    // retry stays hidden. Retry is offered only when there is an error and nothing to list.
    const Case cases[] = {
        {"loading", true, std::nullopt, {}, QString(), false, 0},
        {"loading with earlier results", true, std::nullopt, two, QString(), false, 2},
        {"failed", false, QStringLiteral("boom"), {}, QStringLiteral("成员加载失败"), true, 0},
        {"failed with results", false, QStringLiteral("boom"), two, QString(), false, 2},
        {"no match", false, std::nullopt, {}, QStringLiteral("没有匹配的群成员"), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConversationMentionPanel panel;
        panel.setInputs({true, c.loading, c.candidates, c.error, {}, {}});
        panel.show();
        EXPECT_EQ(panel.statusText(), c.status);
        EXPECT_EQ(panel.retryButton()->isVisible(), c.retry);
        EXPECT_EQ(panel.rows().size(), c.rows);
        EXPECT_LE(panel.sizeHint().height(), 240);
    }
}

TEST(ConversationMentionPanel, RowsNameTheMemberWithTheRoleAndReportThePick)
{
    ConversationMentionPanel panel;
    QList<qint64> picked;
    int retries = 0;
    QList<ConversationMentionCandidate> members{candidate(1, "老王", "owner"),
                                                candidate(2, "小李", "admin"),
                                                candidate(3, "阿三", "member")};
    // Ids 4 to 11 add eight members to the three above, which makes 11 rows, enough for the size
    // hint to reach its 240 limit.
    for (int i = 4; i < 12; ++i)
        members.append(candidate(i, "成员", "member"));
    panel.setInputs({true, false, members, std::nullopt,
                     [&](const ConversationMentionCandidate &c) { picked.append(c.userId); },
                     [&] { ++retries; }});
    panel.resize(320, 240);
    panel.show();
    ASSERT_EQ(panel.rows().size(), 11);
    EXPECT_EQ(panel.rows()[0]->accessibleName(), QStringLiteral("老王 群主"));
    EXPECT_EQ(panel.rows()[1]->accessibleName(), QStringLiteral("小李 管理员"));
    EXPECT_EQ(panel.rows()[2]->accessibleName(), QStringLiteral("阿三"));
    EXPECT_EQ(panel.rows()[1]->objectName(), QStringLiteral("im_mention_candidate_2"));
    EXPECT_EQ(panel.sizeHint().height(), 240) << "capped";

    QTest::mouseClick(panel.rows()[1], Qt::LeftButton);
    EXPECT_EQ(picked, QList<qint64>{2});

    panel.setInputs({true, false, {}, QStringLiteral("x"), {}, [&] { ++retries; }});
    QTest::mouseClick(panel.retryButton(), Qt::LeftButton);
    EXPECT_EQ(retries, 1);

    // The first field closes the panel, and that must hide it even though there are members to
    // list.
    panel.setInputs({false, false, members, std::nullopt, {}, {}});
    EXPECT_FALSE(panel.isVisible());
}
