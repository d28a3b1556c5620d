/*
 * Builds the JSON for a member to add to a group, and reads one page of the members returned for a
 * message's read state.
 */
#include "v2tim_group_models.h"

#include "model_keys.h"

namespace orvat {

// Writes to the inherited JSON under the same keys the getters read, so a member built with "u1"
// and role 200 answers userID() "u1" and role() 200.
V2TimGroupMember::V2TimGroupMember(const QString &userID, int role)
{
    m_json[imkeys::member::userId] = userID.toStdString();
    m_json[imkeys::member::role] = role;
}

std::optional<QString> V2TimGroupMember::userID() const
{
    return stringMember(imkeys::member::userId);
}
std::optional<qint64> V2TimGroupMember::role() const
{
    return intMember(imkeys::member::role);
}

std::optional<QList<V2TimGroupMemberInfo>> V2TimGroupMessageReadMemberList::memberInfoList() const
{
    return modelListMember<V2TimGroupMemberInfo>(imkeys::page::memberList);
}
// An integer cursor, to be used together with isFinished(); neither is worked out from the other.
std::optional<qint64> V2TimGroupMessageReadMemberList::nextSeq() const
{
    return intMember(imkeys::page::nextSeq);
}
std::optional<bool> V2TimGroupMessageReadMemberList::isFinished() const
{
    return boolMember(imkeys::page::isFinished);
}

} // namespace orvat
