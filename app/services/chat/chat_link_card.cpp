/*
 * Picks the card for a text message, cuts a share link out of the bubble text and words the share
 * card. chatLinkCard makes the choice, and collapsedShareReference reuses it, so the bubble drops
 * a link only when a share card stands for it. That reference then goes to withoutCollapsedLink,
 * which relies on its offsets and so needs the same message the reference came from. The wording
 * is a separate step that works from the embedded share or the loaded preview.
 */
#include "chat_link_card.h"

#include "web_page_preview.h"

namespace orvat {

namespace {

// Treats both ranges as half-open: a mention at 0 with length 5 does not touch a link that starts
// at 5, but one with length 6 does. Mentions shorter than two characters block no link.
bool overlapsMention(const ImMessage &message, const ChatMessageLink &link)
{
    for (const ImMentionEntity &mention : message.mentions) {
        if (mention.length < 2)
            continue;
        const qint64 start = mention.offset;
        const qint64 end = mention.offset + mention.length;
        if (start < link.end && end > link.start)
            return true;
    }
    return false;
}

QString presentOrDefault(const QString &text, const QString &fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

// Gives the encoded address, or an empty string when the chat's own parser refuses it or the
// scheme is not http or https.
QString webImage(const QString &address)
{
    const auto uri = chatWebUri(address.trimmed());
    if (!uri || (uri->scheme() != QLatin1String("http") && uri->scheme() != QLatin1String("https")))
        return {};
    return uri->toString(QUrl::FullyEncoded);
}

} // namespace

std::optional<ChatLinkCard> chatLinkCard(const ImMessage &message, const ChatLinkPolicy &policy)
{
    if (message.kind != ImMessageKind::text || message.visibility == ImMessageVisibility::recalled)
        return std::nullopt;
    // Links are tried in the order the parser gives them, and the first that qualifies ends the
    // search. For each link the share test comes before the web test, so a share link that could
    // also be previewed still gets a share card.
    for (const ChatMessageLink &link : parseChatMessageLinks(message.text)) {
        if (overlapsMention(message, link))
            continue;
        if (auto share = ChatShareReference::fromLink(link, policy.apiOrigin())) {
            ChatLinkCard card;
            card.kind = ChatLinkCard::Kind::share;
            card.link = link;
            card.share = std::move(share);
            // Null unless the message is nothing but this link; the card then depends on loading
            // the reference.
            card.embedded = policy.contentShare(message, link);
            card.key = QStringLiteral("share_preview_") + link.text;
            return card;
        }
        if (canPreviewWebPage(link.uri)) {
            ChatLinkCard card;
            card.kind = ChatLinkCard::Kind::web;
            card.link = link;
            card.key = QStringLiteral("web_preview_") + link.uri.toString(QUrl::FullyEncoded);
            return card;
        }
    }
    return std::nullopt;
}

std::optional<ChatShareReference> collapsedShareReference(const ImMessage &message,
                                                          const ChatLinkPolicy &policy)
{
    const auto card = chatLinkCard(message, policy);
    if (!card || card->kind != ChatLinkCard::Kind::share)
        return std::nullopt;
    return card->share;
}

ImMessagePtr withoutCollapsedLink(const ImMessagePtr &message, const ChatShareReference &share)
{
    const int start = share.link.start;
    const int end = share.link.end;
    // Offsets that do not fit the text return the same pointer unchanged, and so does a null
    // message.
    if (!message || start < 0 || end <= start || end > message->text.size())
        return message;
    ImMessage copy = *message;
    copy.text = message->text.left(start) + message->text.mid(end);
    copy.mentions.clear();
    // Mentions before the link keep their offset and those after it move left by its length. With
    // "see " before a link at 4 to 24, an "@Li" at 25 moves to 5, because the text loses 20
    // characters. A mention that cuts into the link matches neither branch and is dropped, as its
    // text is no longer whole.
    for (ImMentionEntity mention : message->mentions) {
        if (mention.offset + mention.length <= start) {
            copy.mentions.append(mention);
        } else if (mention.offset >= end) {
            mention.offset -= end - start;
            copy.mentions.append(mention);
        }
    }
    return makeImMessage(std::move(copy));
}

QString chatShareTypeLabel(const QString &type)
{
    if (type == QLatin1String("post"))
        return QStringLiteral("帖子");
    if (type == QLatin1String("creator"))
        return QStringLiteral("UP 主");
    if (type == QLatin1String("community"))
        return QStringLiteral("社区");
    return QStringLiteral("分享");
}

ChatShareCardTexts chatShareCardTexts(const ImContentShare *embedded,
                                      const std::optional<ChatSharePreview> &loaded, bool loading)
{
    ChatShareCardTexts texts;
    const QString brand = QStringLiteral("Sorvane ");
    // An embedded preview wins over anything loaded. An embedded share without one falls through
    // and gives only its type.
    if (embedded && embedded->preview) {
        const ImSharePreview &preview = *embedded->preview;
        texts.typeLabel = chatShareTypeLabel(embedded->type);
        // A restricted preview shows fixed wording, and its title, summary and picture are left
        // unread.
        if (preview.restricted) {
            texts.title = QStringLiteral("这是一条受限分享");
            texts.subtitle = QStringLiteral("点击查看访问权限");
        } else {
            texts.title = presentOrDefault(preview.title, brand + texts.typeLabel);
            texts.subtitle =
                presentOrDefault(preview.summary, QStringLiteral("点击查看") + texts.typeLabel);
            texts.imageUrl = webImage(preview.imageUrl);
        }
        return texts;
    }
    // The loaded target's type comes first, then the embedded one; with neither, the empty type
    // gets the general share label.
    const QString type = loaded && loaded->target ? loaded->target->type
                         : embedded               ? embedded->type
                                                  : QString();
    texts.typeLabel = chatShareTypeLabel(type);
    // Covers a load that is running and one that ended with nothing; `loading` only changes the
    // subtitle.
    if (!loaded) {
        texts.title = brand + texts.typeLabel;
        texts.subtitle = loading ? QStringLiteral("正在获取内容摘要…")
                                 : QStringLiteral("点击查看") + texts.typeLabel;
        return texts;
    }
    switch (loaded->state) {
    case ChatSharePreviewState::publicSummary: {
        // May be absent even for a public summary, in which case the default texts and no picture
        // are used.
        const auto &presentation = loaded->presentation;
        texts.title = presentOrDefault(presentation ? presentation->title : QString(),
                                       brand + texts.typeLabel);
        texts.subtitle = presentOrDefault(presentation ? presentation->summary : QString(),
                                          QStringLiteral("点击查看详细内容"));
        texts.imageUrl = webImage(presentation ? presentation->imageUrl : QString());
        break;
    }
    case ChatSharePreviewState::restricted:
        texts.title = QStringLiteral("这是一条受限分享");
        texts.subtitle = QStringLiteral("打开链接查看访问权限");
        break;
    case ChatSharePreviewState::unavailable:
        texts.title = QStringLiteral("内容暂不可用");
        texts.subtitle = QStringLiteral("链接可能已失效，仍可尝试打开");
        break;
    }
    return texts;
}

} // namespace orvat
