#pragma once

#include "app/models/im/im_media.h"
#include "app/models/im/im_message.h"
#include "app/services/voice/im_voice_playback.h"
#include "message_timeline_rules.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace orvat {

// The read-receipt label under the last own message of a group.
struct TimelineFooterLabel
{
    QString text;
    bool readColour = false; // drawn in the "read" colour
    bool tappable = false;   // a group's label opens its read members
    QString key;

    friend bool operator==(const TimelineFooterLabel &, const TimelineFooterLabel &) = default;
};

// How a member appears inside this group: the group's own name and avatar
// (blank: none known).
struct TimelineMemberLook
{
    QString displayName;
    QString avatarUrl;

    friend bool operator==(const TimelineMemberLook &, const TimelineMemberLook &) = default;
};

// Everything besides the list that the page decides and the timeline shows.
struct ConversationTimelineContext
{
    QString viewerImUserId;
    bool isGroup = false;
    QHash<QString, GroupMessageRole> memberRoles;   // by IM user id
    QHash<QString, TimelineMemberLook> memberLooks; // by IM user id
    // Groups: whether the name line shows above other members' messages.
    bool showMemberNicknames = true;
    std::optional<GroupMessageRole> viewerRole;
    QSet<QString> recalledMessageIds;         // provider ids
    QSet<QString> recallingIdentities;        // imMessageIdentity
    QHash<QString, ImMediaDraft> mediaDrafts; // by provider message id
    ImVoicePlaybackState voicePlayback;       // messageKey: provider message id
    // Whether a failed own message offers a retry on its indicator.
    bool canRetryFailed = true;
    std::function<std::optional<TimelineFooterLabel>(const ImMessage &)> footerLabel;
};

} // namespace orvat
