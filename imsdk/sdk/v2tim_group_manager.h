#pragma once

#include "imsdk/model/v2tim_group_models.h"
#include "imsdk/model/v2tim_results.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class SdkCore;

// A group to create. The creator becomes its owner; the members join at once.
struct V2TimCreateGroupParams
{
    QString groupType; // "Work", "Public", "Meeting", "Community", "AVChatRoom" or "Private"
    QString groupName;
    QString groupID; // empty: the service picks one
    std::optional<QString> notification;
    std::optional<QString> introduction;
    std::optional<QString> faceURL;
    QList<V2TimGroupMember> memberList;
};

class V2TIMGroupManager
{
public:
    explicit V2TIMGroupManager(SdkCore &core);

    // The new group's id.
    QCoro::Task<V2TimValueCallback<QString>> createGroup(V2TimCreateGroupParams params);

private:
    SdkCore &m_core;
};

} // namespace orvat
