/*
 * Checks which link of a chat message gets a preview card, when that link is cut from the shown
 * text, and what a share card displays. The first tests build messages with text() and put them
 * through chatLinkCard() and collapsedShareReference() under one policy. The later ones hand a
 * prepared preview, an embedded share or neither to chatShareCardTexts(), together with the
 * loading flag. Kind, visibility, mentions and the message's own share all influence the outcome,
 * so the tests vary them on otherwise plain messages.
 */
#include "app/services/chat/chat_link_card.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// The API origin, "/s/" and a token of 43 characters make a share link under the policy below.
// kWeb lies on a foreign host and can only become a web card.
const QString kShare = QStringLiteral("https://api.sorvane.example/s/") + QString(43, u'T');
const QString kWeb = QStringLiteral("https://news.example.com/articles/city-walk");

ChatLinkPolicy policy()
{
    return ChatLinkPolicy(
        QStringLiteral("https://api.sorvane.example"),
        QStringLiteral("https://www.sorvane.example/invite.html"),
        {QStringLiteral("sorvane.example"), QStringLiteral("api.sorvane.example")});
}

// The kind keeps its default, which the card code treats as a text message.
ImMessage text(const QString &body)
{
    ImMessage m;
    m.providerMessageId = QStringLiteral("m1");
    m.text = body;
    return m;
}

ImMentionEntity mentionOf(const QString &body, const QString &part)
{
    ImMentionEntity mention;
    mention.userId = 7;
    // Finds the first occurrence, so `part` has to be in the body, and its first match has to be
    // the place the test means. Offset and length count QString's UTF-16 units.
    mention.offset = body.indexOf(part);
    mention.length = part.size();
    return mention;
}

TEST(ChatLinkCard, TheFirstEligibleLinkDecidesTheCardAndOnlyAShareCardCollapsesItsLink)
{
    struct Case
    {
        QString body;
        // Empty when no card is expected; linkText is then not looked at.
        std::optional<ChatLinkCard::Kind> kind;
        QString linkText;
    };
    const Case cases[] = {
        {QStringLiteral("看看 ") + kShare, ChatLinkCard::Kind::share, kShare},
        {kWeb + QStringLiteral(" 和 ") + kShare, ChatLinkCard::Kind::web, kWeb},
        {kShare + QStringLiteral(" 和 ") + kWeb, ChatLinkCard::Kind::share, kShare},
        // A sign-in page gets no preview: the next link is asked.
        {QStringLiteral("https://example.com/login ") + kShare, ChatLinkCard::Kind::share, kShare},
        {QStringLiteral("https://example.com/login?next=1"), std::nullopt, {}},
        {QStringLiteral("没有链接"), std::nullopt, {}},
    };
    for (const Case &c : cases) {
        const ImMessage message = text(c.body);
        const auto card = chatLinkCard(message, policy());
        const auto collapsed = collapsedShareReference(message, policy());
        // Fatal on a mismatch, because the lines below read the card and the expected kind without
        // checking again.
        ASSERT_EQ(card.has_value(), c.kind.has_value()) << c.body.toStdString();
        if (!card) {
            EXPECT_FALSE(collapsed);
            continue;
        }
        EXPECT_EQ(card->kind, *c.kind) << c.body.toStdString();
        EXPECT_EQ(card->link.text, c.linkText) << c.body.toStdString();
        // A web card leaves its address in the text, so there must be nothing to collapse for it.
        EXPECT_EQ(collapsed.has_value(), *c.kind == ChatLinkCard::Kind::share)
            << c.body.toStdString();
    }
}

TEST(ChatLinkCard, CardsAreKeyedByTheShareLinkOrTheWebAddress)
{
    EXPECT_EQ(chatLinkCard(text(kShare), policy())->key, QStringLiteral("share_preview_") + kShare);
    EXPECT_EQ(chatLinkCard(text(QStringLiteral("www.example.com/a")), policy())->key,
              QStringLiteral("web_preview_https://www.example.com/a"));
}

TEST(ChatLinkCard, ALinkInsideAMentionOfTwoOrMoreCharactersGetsNoCard)
{
    // A mention the sender's client laid over the link's text.
    const QString body = QStringLiteral("看 ") + kShare + QStringLiteral(" ") + kWeb;
    ImMessage message = text(body);
    message.mentions = {mentionOf(body, kShare.mid(8, 12))};
    const auto card = chatLinkCard(message, policy());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->kind, ChatLinkCard::Kind::web) << "the next link is asked";
    EXPECT_FALSE(collapsedShareReference(message, policy()));

    // The mention from above still fits, as the share link starts at offset 2 in both texts. With
    // the web link gone, no candidate is left.
    message.text = QStringLiteral("看 ") + kShare;
    EXPECT_FALSE(chatLinkCard(message, policy()));

    // One character is no mention to speak of.
    message.mentions = {mentionOf(message.text, kShare.mid(8, 1))};
    // The mention now covers just the "a" of "api", at offset 10, and the link counts again.
    EXPECT_TRUE(collapsedShareReference(message, policy()));
}

// Both links would earn a card in an ordinary text message, so the visibility and the kind alone
// make the difference.
TEST(ChatLinkCard, RecalledTextsAndOtherKindsGetNone)
{
    ImMessage recalled = text(kShare);
    recalled.visibility = ImMessageVisibility::recalled;
    EXPECT_FALSE(chatLinkCard(recalled, policy()));
    EXPECT_FALSE(collapsedShareReference(recalled, policy()));
    ImMessage image = text(kWeb);
    image.kind = ImMessageKind::image;
    EXPECT_FALSE(chatLinkCard(image, policy()));
}

TEST(ChatLinkCard, AMessageThatIsOnlyItsShareLinkCarriesItsOwnShare)
{
    // Spaces around the link do not count as other text. The share's origin is the policy's API
    // origin.
    ImMessage message = text(QStringLiteral(" ") + kShare + QStringLiteral(" "));
    ImContentShare share;
    share.type = QStringLiteral("post");
    share.id = QStringLiteral("12");
    share.origin = QStringLiteral("https://api.sorvane.example");
    message.share = std::make_shared<const ImContentShare>(share);
    const auto card = chatLinkCard(message, policy());
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->embedded);
    EXPECT_EQ(card->embedded->id, QStringLiteral("12"));
    message.text += QStringLiteral("好看");
    // With words behind the link the card remains, but it no longer takes the message's share as
    // its content.
    EXPECT_FALSE(chatLinkCard(message, policy())->embedded);
}

TEST(ChatLinkCard, TheCollapsedLinkLeavesTheTextAndLaterMentionsMoveUp)
{
    const QString body = QStringLiteral("看 ") + kShare + QStringLiteral(" @小林 吧");
    ImMessage message = text(body);
    message.mentions = {mentionOf(body, QStringLiteral("@小林"))};
    const auto ptr = makeImMessage(message);
    // The link is 73 characters long and the mention starts at 2 + 73 + 1 = 76. Cutting the link
    // moves it to 3, and the spaces on both sides stay, hence the double space in the expected
    // text.
    const auto shown = withoutCollapsedLink(ptr, *collapsedShareReference(message, policy()));
    EXPECT_EQ(shown->text, QStringLiteral("看  @小林 吧"));
    ASSERT_EQ(shown->mentions.size(), 1);
    EXPECT_EQ(shown->text.mid(shown->mentions[0].offset, shown->mentions[0].length),
              QStringLiteral("@小林"));

    const auto alone = withoutCollapsedLink(makeImMessage(text(kShare)),
                                            *collapsedShareReference(text(kShare), policy()));
    // Only blankness is required, so leftover spaces would be accepted too.
    EXPECT_TRUE(alone->text.trimmed().isEmpty());
}

ChatSharePreview loaded(ChatSharePreviewState state, const QString &type,
                        std::optional<SharePresentation> presentation = std::nullopt)
{
    ChatSharePreview preview;
    preview.state = state;
    // The id is the same everywhere, as the cases differ by type, state and presentation only.
    preview.target = ShareTarget{type, 3};
    preview.presentation = std::move(presentation);
    return preview;
}

SharePresentation presented(const QString &title, const QString &summary, const QString &image = {})
{
    SharePresentation p;
    p.title = title;
    p.summary = summary;
    p.imageUrl = image;
    return p;
}

TEST(ChatShareCard, TextsFollowTheShareAndItsLoadingState)
{
    using S = ChatSharePreviewState;
    // The first argument of chatShareCardTexts() is null in every case, so the fetched preview and
    // the loading flag alone decide. The expected texts are title, summary, type label and picture
    // address, in that order. Title and summary lose their outer spaces; a title of nothing but
    // spaces falls back to one made from the type, and an empty type is labelled as a plain share.
    struct Case
    {
        const char *name;
        std::optional<ChatSharePreview> preview;
        bool loading;
        ChatShareCardTexts texts;
    };
    const Case cases[] = {
        {"nothing yet",
         std::nullopt,
         true,
         {QStringLiteral("Sorvane 分享"),
          QStringLiteral("正在获取内容摘要…"),
          QStringLiteral("分享"),
          {}}},
        {"nothing loaded",
         std::nullopt,
         false,
         {QStringLiteral("Sorvane 分享"),
          QStringLiteral("点击查看分享"),
          QStringLiteral("分享"),
          {}}},
        {"public",
         loaded(S::publicSummary, QStringLiteral("post"),
                presented(QStringLiteral(" 城市漫步 "), QStringLiteral(" 一路小店 "),
                          QStringLiteral("https://img.example.com/a.png"))),
         false,
         {QStringLiteral("城市漫步"), QStringLiteral("一路小店"), QStringLiteral("帖子"),
          QStringLiteral("https://img.example.com/a.png")}},
        {"title of spaces",
         loaded(S::publicSummary, QStringLiteral("creator"),
                presented(QStringLiteral("   "), QString())),
         false,
         {QStringLiteral("Sorvane UP 主"),
          QStringLiteral("点击查看详细内容"),
          QStringLiteral("UP 主"),
          {}}},
        {"restricted",
         loaded(S::restricted, QStringLiteral("community")),
         false,
         {QStringLiteral("这是一条受限分享"),
          QStringLiteral("打开链接查看访问权限"),
          QStringLiteral("社区"),
          {}}},
        {"unavailable",
         loaded(S::unavailable, QString()),
         false,
         {QStringLiteral("内容暂不可用"),
          QStringLiteral("链接可能已失效，仍可尝试打开"),
          QStringLiteral("分享"),
          {}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(chatShareCardTexts(nullptr, c.preview, c.loading), c.texts) << c.name;
    }
}

// Other schemes, relative paths and addresses with a user name yield no picture, while http passes
// as well as https.
TEST(ChatShareCard, APictureOnlyFromAnHttpAddress)
{
    for (const char *address : {"ftp://img.example.com/a.png", "/media/a.png", "file:///etc/passwd",
                                "javascript:alert(1)", "https://me@img.example.com/a.png"}) {
        const auto preview = loaded(
            ChatSharePreviewState::publicSummary, QStringLiteral("post"),
            presented(QStringLiteral("t"), QStringLiteral("s"), QString::fromLatin1(address)));
        EXPECT_TRUE(chatShareCardTexts(nullptr, preview, false).imageUrl.isEmpty()) << address;
    }
    const auto plain = loaded(ChatSharePreviewState::publicSummary, QStringLiteral("post"),
                              presented(QStringLiteral("t"), QStringLiteral("s"),
                                        QStringLiteral("http://img.example.com/a.png")));
    EXPECT_EQ(chatShareCardTexts(nullptr, plain, false).imageUrl,
              QStringLiteral("http://img.example.com/a.png"));
}

TEST(ChatShareCard, AnEmbeddedPreviewSpeaksForItselfWithoutLoading)
{
    ImContentShare share;
    share.type = QStringLiteral("post");
    // A direction override followed by two spaces counts as a blank title, so the type's fallback
    // is shown. The loading flag is set here, yet no loading text appears, because the embedded
    // preview already answers.
    share.preview = ImSharePreview::publicSummary(QStringLiteral("\u202E  "), QString(), QString());
    EXPECT_EQ(chatShareCardTexts(&share, std::nullopt, true),
              (ChatShareCardTexts{QStringLiteral("Sorvane 帖子"),
                                  QStringLiteral("点击查看帖子"),
                                  QStringLiteral("帖子"),
                                  {}}));
    share.preview = ImSharePreview::restrictedPlaceholder();
    // The summary is worded differently from that of a fetched restricted preview, so the two
    // paths cannot share one expectation.
    EXPECT_EQ(chatShareCardTexts(&share, std::nullopt, false),
              (ChatShareCardTexts{QStringLiteral("这是一条受限分享"),
                                  QStringLiteral("点击查看访问权限"),
                                  QStringLiteral("帖子"),
                                  {}}));
}

} // namespace
