#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace orvat {

// One web link found in a chat text. Offsets are in UTF-16 code units.
struct ChatMessageLink
{
    int start = 0;
    int end = 0;  // just behind the link's last code unit
    QString text; // as typed, trailing punctuation trimmed
    QUrl uri;     // a "www." link gets "https://" here, not in `text`

    bool operator==(const ChatMessageLink &) const = default;
};

// The web links of a chat message in text order. Links that are part of a word,
// an e-mail address or a path, and links that fail `chatWebUri`, are left out.
QList<ChatMessageLink> parseChatMessageLinks(const QString &text);

// The http(s) address of a link text, or nothing when the text is not one that
// is safe to open: it keeps the rule for outside links (isOutsideWebLink), and
// control, zero-width and direction characters, backslashes and malformed host
// names are refused too.
std::optional<QUrl> chatWebUri(const QString &linkText);

} // namespace orvat
