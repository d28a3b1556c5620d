#pragma once

#include "json_model.h"
#include "v2tim_elements.h"

namespace orvat {

// A member to add when a group is created: an IM user and a role.
class V2TimGroupMember : public JsonModel
{
public:
    using JsonModel::JsonModel;
    V2TimGroupMember(const QString &userID, int role);
    std::optional<QString> userID() const;
    std::optional<qint64> role() const;
};

// One page of the members who read (or did not read) a group message.
class V2TimGroupMessageReadMemberList : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<QList<V2TimGroupMemberInfo>> memberInfoList() const;
    std::optional<qint64> nextSeq() const;
    std::optional<bool> isFinished() const;
};

} // namespace orvat
