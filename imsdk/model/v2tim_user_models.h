#pragma once

#include "json_model.h"

namespace orvat {

// A user's IM profile. setSelfInfo writes only the members that are set.
class V2TimUserFullInfo : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<QString> userID() const;
    std::optional<QString> nickName() const;
    std::optional<QString> faceUrl() const;
    std::optional<QString> selfSignature() const;

    void setNickName(const QString &nickName);
    void setFaceUrl(const QString &faceUrl);
};

// Whether a user is online: V2TIM_USER_STATUS_ONLINE, _OFFLINE or _UNLOGINED.
class V2TimUserStatus : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<QString> userID() const;
    std::optional<qint64> statusType() const;
    std::optional<QString> customStatus() const;
};

// A private chat's receive option (V2TIM_RECEIVE_MESSAGE and so on).
class V2TimReceiveMessageOptInfo : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<QString> userID() const;
    std::optional<qint64> c2CReceiveMessageOpt() const;
};

} // namespace orvat
