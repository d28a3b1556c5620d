/*
 * Builds the Chinese line shown for a group notice, choosing the wording from the notice's type or
 * action string and the names from the caller where it supplies them.
 */
#include "im_group_notices.h"

#include <QStringList>

namespace orvat {

QString ImGroupCaptureNotice::label(const std::optional<QString> &displayName) const
{
    // A given name wins even when it is empty; only an absent one falls back to the actor's.
    const QString name = displayName.value_or(actorDisplayName);
    const bool screenshot = captureType == QLatin1String("screenshot") ||
                            captureType == QLatin1String("screenshot_possible");
    return name + (screenshot ? QStringLiteral(" 正在截屏") : QStringLiteral(" 正在录屏中"));
}

QString ImGroupManagementNotice::label(const NameResolver &resolveName) const
{
    const auto nameOf = [&resolveName](const ImGroupNoticeParticipant &p) {
        // An empty std::function throws when called, so without a resolver the fallback name is
        // used.
        return resolveName ? resolveName(p.userId, p.fallbackName) : p.fallbackName;
    };
    QStringList names;
    for (const ImGroupNoticeParticipant &target : targets)
        names.append(nameOf(target));
    const QString who = nameOf(actor);
    const QString whom = names.join(QStringLiteral("、"));
    if (action == QLatin1String("admin"))
        return who + QStringLiteral("将") + whom + QStringLiteral("设为管理员");
    if (action == QLatin1String("member"))
        return who + QStringLiteral("取消了") + whom + QStringLiteral("的管理员身份");
    // Any action other than the two above is worded as a transfer of ownership.
    return who + QStringLiteral("将群主转让给了") + whom;
}

} // namespace orvat
