#pragma once

#include "app/models/chat/chat_share_preview.h"
#include "app/models/chat/chat_share_reference.h"
#include "app/models/im/im_message.h"
#include "app/models/im/payload/im_content_share.h"
#include "chat_link_policy.h"

#include <QString>
#include <memory>
#include <optional>

namespace orvat {

// The one card a text message shows under its text: the first link that
// overlaps no mention and is either a share link (a share card, the link
// collapsed out of the text) or a web page that may be previewed (a web card,
// the text kept whole).
struct ChatLinkCard
{
    enum class Kind { share, web };
    Kind kind = Kind::web;
    ChatMessageLink link;
    // Share cards: the reference to load, and the share the message itself
    // carries when it is nothing but this link.
    std::optional<ChatShareReference> share;
    std::shared_ptr<const ImContentShare> embedded;
    // "share_preview_" + the link text, or "web_preview_" + the address.
    QString key;
};

// Normal text messages only; recalled and other kinds get none.
std::optional<ChatLinkCard> chatLinkCard(const ImMessage &message, const ChatLinkPolicy &policy);

// The share link the text bubble leaves out because its card stands for it.
std::optional<ChatShareReference> collapsedShareReference(const ImMessage &message,
                                                          const ChatLinkPolicy &policy);

// The bubble's text without the collapsed link; the rest of the text
// (mentions included) keeps its order. Blank when only the link was there.
ImMessagePtr withoutCollapsedLink(const ImMessagePtr &message, const ChatShareReference &share);

// What a share card reads.
struct ChatShareCardTexts
{
    QString title;
    QString subtitle;
    QString typeLabel;
    // Only an http or https address the chat would open; else no picture.
    QString imageUrl;

    friend bool operator==(const ChatShareCardTexts &, const ChatShareCardTexts &) = default;
};

// "帖子", "UP 主", "社区", else "分享".
QString chatShareTypeLabel(const QString &type);

// The card of an embedded share with a preview (`embedded`), else of the
// loaded reference (`loaded`, nothing while loading or when it failed).
ChatShareCardTexts chatShareCardTexts(const ImContentShare *embedded,
                                      const std::optional<ChatSharePreview> &loaded, bool loading);

} // namespace orvat
