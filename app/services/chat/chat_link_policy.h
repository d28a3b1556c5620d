#pragma once

#include "app/models/im/im_message.h"
#include "app/models/im/payload/im_content_share.h"
#include "app/utils/chat_message_links.h"
#include "framework/state/provider.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

namespace orvat {

// Tells the service's own links apart from the rest of the web: detail links
// that open a page of the app, share links that stand for a content share,
// and official hosts that may be left for without a warning.
class ChatLinkPolicy
{
public:
    // `apiOrigin`: "https://" and the API host; `invitationPageUrl`: the
    // public web base and "/invite.html"; `officialHosts`: lower-case host names.
    ChatLinkPolicy(QString apiOrigin, QString invitationPageUrl, QStringList officialHosts);
    // The build's origins and its production hosts.
    static ChatLinkPolicy current();

    const QString &apiOrigin() const { return m_apiOrigin; }
    const QString &invitationPageUrl() const { return m_invitationPageUrl; }
    const QStringList &officialHosts() const { return m_officialHosts; }

    // https on port 443, no user, on an official host.
    bool isOfficial(const QUrl &address) const;
    // The app route of a post, community or creator detail link on the API
    // or invitation origin ("/posts/12"), from the path or, for the root
    // path, the fragment ("https://host/#/posts/12"); otherwise nothing.
    std::optional<QString> detailPath(const QUrl &address) const;
    std::optional<QString> shareToken(const ChatMessageLink &link) const;
    // The message's share when the message is nothing but this share link:
    // a normal text without mentions whose trimmed text is the link, on the
    // share's own origin.
    std::shared_ptr<const ImContentShare> contentShare(const ImMessage &message,
                                                       const ChatMessageLink &link) const;
    // The app route of that share's post, creator or community.
    std::optional<QString> contentSharePath(const ImMessage &message,
                                            const ChatMessageLink &link) const;

private:
    QString m_apiOrigin;
    QString m_invitationPageUrl;
    QStringList m_officialHosts;
};

inline const Provider<std::shared_ptr<const ChatLinkPolicy>> chatLinkPolicyProvider([](Ref &) {
    return std::make_shared<const ChatLinkPolicy>(ChatLinkPolicy::current());
});

} // namespace orvat
