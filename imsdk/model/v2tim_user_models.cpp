/*
 * Reads user profiles, online states and receive options, which all find their user under the same
 * k::userId key. Only the profile can be changed here: its two setters write to the model's JSON,
 * where the getters see the new value at once. Nothing is sent from here.
 */
#include "v2tim_user_models.h"

#include "model_keys.h"

namespace orvat {

namespace k = imkeys::user;

std::optional<QString> V2TimUserFullInfo::userID() const
{
    return stringMember(k::userId);
}
std::optional<QString> V2TimUserFullInfo::nickName() const
{
    return stringMember(k::nickName);
}
std::optional<QString> V2TimUserFullInfo::faceUrl() const
{
    return stringMember(k::faceUrl);
}
std::optional<QString> V2TimUserFullInfo::selfSignature() const
{
    return stringMember(k::selfSignature);
}
// Adds the member or replaces it. An empty name still counts as set, which differs from never
// calling the setter.
void V2TimUserFullInfo::setNickName(const QString &nickName)
{
    m_json[k::nickName] = nickName.toStdString();
}
void V2TimUserFullInfo::setFaceUrl(const QString &faceUrl)
{
    m_json[k::faceUrl] = faceUrl.toStdString();
}

std::optional<QString> V2TimUserStatus::userID() const
{
    return stringMember(k::userId);
}
std::optional<qint64> V2TimUserStatus::statusType() const
{
    return intMember(k::statusType);
}
std::optional<QString> V2TimUserStatus::customStatus() const
{
    return stringMember(k::customStatus);
}

std::optional<QString> V2TimReceiveMessageOptInfo::userID() const
{
    return stringMember(k::userId);
}
std::optional<qint64> V2TimReceiveMessageOptInfo::c2CReceiveMessageOpt() const
{
    return intMember(k::recvOpt);
}

} // namespace orvat
