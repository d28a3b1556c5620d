/*
 * Supplies the sources the message sounds fall back on while no real ones override them. The
 * switch, the quiet hours and the directory fail with MessageSoundSourceMissing, which the sound
 * rules see as a failed load, while the permission is granted.
 */
#include "im_message_sound_sources.h"

namespace orvat {

namespace {

class UnwiredDirectory final : public ImMessageSoundDirectory
{
public:
    QCoro::Task<QList<ImMessageSoundGroup>> fetchMyGroups(int, QString) override
    {
        throw MessageSoundSourceMissing("message sound groups are not wired");
        // Not reached, but it makes the function a coroutine, so the exception arrives when the
        // task is awaited instead of at the call.
        co_return {};
    }
    QCoro::Task<ImMessageSoundFriendPage> fetchFriends(std::optional<QString>) override
    {
        throw MessageSoundSourceMissing("message sound friends are not wired");
        co_return {};
    }
    QCoro::Task<bool> fetchFriendMuted(qint64) override
    {
        throw MessageSoundSourceMissing("message sound friend mutes are not wired");
        co_return true;
    }
};

QCoro::Task<bool> permitted()
{
    co_return true;
}

} // namespace

QCoro::Task<bool> unwiredMessageSoundSwitch(Ref)
{
    throw MessageSoundSourceMissing("the message sound switch is not wired");
    co_return false;
}

QCoro::Task<std::optional<PushPreference>> unwiredMessageSoundQuietHours(Ref)
{
    throw MessageSoundSourceMissing("the quiet hours are not wired");
    co_return std::nullopt;
}

MessageSoundQuietHoursReload reloadMessageSoundQuietHoursOnly(Ref &)
{
    // Uses the Ref handed in with each call, so the function keeps no hold on the one it was made
    // with.
    return [](const Ref &ref) { ref.invalidate(imMessageSoundQuietHoursProvider); };
}

std::shared_ptr<ImMessageSoundDirectory> unwiredMessageSoundDirectory(Ref &)
{
    return std::make_shared<UnwiredDirectory>();
}

MessageSoundPermission messageSoundAlwaysPermitted(Ref &)
{
    return permitted;
}

} // namespace orvat
