#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace orvat {

// A screen-capture notice the service posted into a group and the app verified.
struct ImGroupCaptureNotice
{
    QString eventId;
    QString actorUserId; // the capturing member's account id
    QString actorDisplayName;
    QString captureType; // screenshot, screenshot_possible, recording_visible, capture_visible

    // The name (given, else the actor's) with " 正在截屏" for screenshots,
    // else with " 正在录屏中".
    QString label(const std::optional<QString> &displayName = std::nullopt) const;

    friend bool operator==(const ImGroupCaptureNotice &, const ImGroupCaptureNotice &) = default;
};

// Someone a management notice names: an account id and the name to fall back to.
struct ImGroupNoticeParticipant
{
    QString userId;
    QString fallbackName;

    friend bool operator==(const ImGroupNoticeParticipant &,
                           const ImGroupNoticeParticipant &) = default;
};

// A change of a group's administrators or owner, built from the service's group tips.
struct ImGroupManagementNotice
{
    // Gives a participant's shown name from its user id and fallback name.
    using NameResolver = std::function<QString(const QString &userId, const QString &fallbackName)>;

    QString action;                 // "admin", "member" or "transfer"
    ImGroupNoticeParticipant actor; // who acted
    QList<ImGroupNoticeParticipant> targets;

    // The notice's line, targets joined with "、".
    QString label(const NameResolver &resolveName) const;

    friend bool operator==(const ImGroupManagementNotice &,
                           const ImGroupManagementNotice &) = default;
};

} // namespace orvat
