#include "chat_message_links.h"

#include "framework/net/outside_link.h"

#include <QRegularExpression>

namespace orvat {

namespace {

// White space as chat text has it (ASCII blanks plus the Unicode spaces,
// including the ideographic space), angle brackets and quotes, and the
// full-width punctuation that ends a sentence or encloses a link.
const QRegularExpression &webLinkPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:https?://|www\\.)"
                       "[^\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}"
                       "\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}"
                       "<>\"'，。！？；、（）【】「」『』]+"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool gluesToPrecedingText(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'_' || u == u'@' || u == u'/' || u == u':' || u == u'.';
}

// Trailing sentence punctuation and unbalanced closing brackets belong to the
// surrounding text, not to the link; a query or fragment may end in them.
QString trimLinkEnd(const QString &match)
{
    int parens = match.count(u')') - match.count(u'(');
    int brackets = match.count(u']') - match.count(u'[');
    int braces = match.count(u'}') - match.count(u'{');
    const bool hasQueryOrFragment = match.contains(u'?') || match.contains(u'#');

    qsizetype length = match.size();
    while (length > 0) {
        const QChar last = match.at(length - 1);
        if (!hasQueryOrFragment && QStringView(u".!,;:").contains(last)) {
            --length;
        } else if (last == u')' && parens > 0) {
            --parens;
            --length;
        } else if (last == u']' && brackets > 0) {
            --brackets;
            --length;
        } else if (last == u'}' && braces > 0) {
            --braces;
            --length;
        } else {
            break;
        }
    }
    return match.left(length);
}

// The link pattern does not stop at zero-width or direction characters, so a link holding one
// arrives here whole and is refused rather than cut short.
bool isUnsafeLinkChar(QChar c)
{
    const char16_t u = c.unicode();
    return c.isSpace() || u <= 0x1F || (u >= 0x7F && u <= 0x9F) || (u >= 0x200B && u <= 0x200F) ||
           (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == u'\\';
}

bool isPlainHostAcceptable(const QString &host)
{
    const auto labels = QStringView(host).split(u'.');
    for (const auto label : labels) {
        if (label.isEmpty() || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
    }
    return true;
}

} // namespace

std::optional<QUrl> chatWebUri(const QString &linkText)
{
    if (linkText.isEmpty())
        return std::nullopt;
    for (const QChar c : linkText) {
        if (isUnsafeLinkChar(c))
            return std::nullopt;
    }

    QString candidate = linkText;
    if (linkText.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        candidate.prepend(QLatin1String("https://"));

    const QUrl url(candidate, QUrl::TolerantMode);
    if (!isOutsideWebLink(url))
        return std::nullopt;
    const QString host = url.host(QUrl::FullyEncoded);
    // A colon in the host means an IPv6 address, which has no dot-separated labels to check. Other
    // hosts are checked in their encoded ASCII form, so an empty label as in "a..cn" is refused.
    if (!host.contains(u':') && !isPlainHostAcceptable(host))
        return std::nullopt;
    return url;
}

QList<ChatMessageLink> parseChatMessageLinks(const QString &text)
{
    QList<ChatMessageLink> links;
    auto matches = webLinkPattern().globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        const qsizetype start = match.capturedStart();
        if (start > 0 && gluesToPrecedingText(text.at(start - 1)))
            continue;
        const QString trimmed = trimLinkEnd(match.captured());
        auto uri = chatWebUri(trimmed);
        if (!uri)
            continue;
        // The trimmed size gives the end, since trimming only shortens the link at its tail and
        // leaves the start valid.
        links.append(
            ChatMessageLink{int(start), int(start + trimmed.size()), trimmed, std::move(*uri)});
    }
    return links;
}

} // namespace orvat
