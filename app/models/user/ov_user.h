#pragma once

#include "ov_user_capabilities.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// The signed-in user as the client knows it: identity, account status,
// profile, creator state, linked sign-in providers and capabilities. The same
// JSON form comes from the service and goes into the current-user cache.
class OVUser
{
public:
    struct Fields
    {
        QString id;
        std::optional<QString> phoneMasked;
        QString status; // "normal" is the ordinary state
        std::optional<QString> nickname;
        std::optional<QString> avatarAssetId;
        std::optional<QString> avatarUrl;
        qint64 profileVersion = 0;
        bool creator = false;
        std::optional<QString> creatorId;
        std::optional<QString> creatorStatus;
        QStringList authProviders;
        OVUserCapabilities capabilities;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    // The fields copyWith replaces; an empty member keeps the current value.
    // A nullable field is cleared with an empty inner value:
    //   user.copyWith({.avatarUrl = std::optional<QString>()})
    struct Changes
    {
        std::optional<QString> id;
        std::optional<std::optional<QString>> phoneMasked;
        std::optional<QString> status;
        std::optional<std::optional<QString>> nickname;
        std::optional<std::optional<QString>> avatarAssetId;
        std::optional<std::optional<QString>> avatarUrl;
        std::optional<qint64> profileVersion;
        std::optional<bool> creator;
        std::optional<std::optional<QString>> creatorId;
        std::optional<std::optional<QString>> creatorStatus;
        std::optional<QStringList> authProviders;
        std::optional<OVUserCapabilities> capabilities;
    };

    explicit OVUser(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &id() const { return m_fields.id; }
    const std::optional<QString> &phoneMasked() const { return m_fields.phoneMasked; }
    const QString &status() const { return m_fields.status; }
    const std::optional<QString> &nickname() const { return m_fields.nickname; }
    const std::optional<QString> &avatarAssetId() const { return m_fields.avatarAssetId; }
    const std::optional<QString> &avatarUrl() const { return m_fields.avatarUrl; }
    qint64 profileVersion() const { return m_fields.profileVersion; }
    bool creator() const { return m_fields.creator; }
    const std::optional<QString> &creatorId() const { return m_fields.creatorId; }
    const std::optional<QString> &creatorStatus() const { return m_fields.creatorStatus; }
    const QStringList &authProviders() const { return m_fields.authProviders; }
    const OVUserCapabilities &capabilities() const { return m_fields.capabilities; }
    const Fields &fields() const { return m_fields; }

    OVUser copyWith(const Changes &changes) const;

    // The id as a decimal integer; nothing when it is not one.
    std::optional<qint64> numericId() const;
    // A creator whose account is in the ordinary state.
    bool isActiveCreator() const;
    // Granted outright, or else an ordinary account without the "chat" restriction.
    bool canCreateChatGroup() const;

    // Strict about the members that matter: a missing or non-text `id` or
    // `status`, or any member of the wrong type, fails with JsonTypeError.
    // A fractional `profile_version` is truncated.
    static OVUser fromJson(const Json &json);
    // Every key in a fixed order, absent optional ones as null.
    OrderedJson toJson() const;

    friend bool operator==(const OVUser &, const OVUser &) = default;

private:
    Fields m_fields;
};

size_t qHash(const OVUser &user, size_t seed = 0);

} // namespace orvat
