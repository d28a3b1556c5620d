#pragma once

#include "json_model.h"
#include "v2tim_elements.h"

namespace orvat {

// One message as the SDK hands it out. Its JSON form (toJson / fromJson) is the
// SDK's own: the conversation ("message_conv_type", "message_conv_id"), the ids,
// times, status, sequence and random under "message_*" keys, and the elements
// under "message_elements". Every getter is absent when its member is missing
// or of another type.
class V2TimMessage : public JsonModel
{
public:
    using JsonModel::JsonModel;
    static V2TimMessage fromJson(Json json) { return V2TimMessage(std::move(json)); }

    // The service's message id; absent until the message was created.
    std::optional<QString> msgID() const;
    // The id the SDK gave the message when it was created on this device.
    std::optional<QString> id() const;
    // The peer of a private chat, or the group of a group message.
    std::optional<QString> userID() const;
    std::optional<QString> groupID() const;
    std::optional<qint64> conversationType() const;
    std::optional<QString> sender() const;
    // Server time in seconds since the epoch.
    std::optional<qint64> timestamp() const;
    std::optional<qint64> clientTime() const;
    std::optional<bool> isSelf() const;
    std::optional<qint64> status() const;
    std::optional<qint64> seq() const;
    std::optional<qint64> random() const;
    std::optional<qint64> platform() const;
    std::optional<QString> cloudCustomData() const;
    std::optional<bool> needReadReceipt() const;
    std::optional<bool> isPeerRead() const;
    std::optional<QStringList> groupAtUserList() const;
    std::optional<QString> nickName() const;
    std::optional<QString> nameCard() const;
    std::optional<QString> faceUrl() const;
    // The type of the message's (first) element.
    std::optional<qint64> elemType() const;

    std::optional<V2TimTextElem> textElem() const;
    std::optional<V2TimCustomElem> customElem() const;
    std::optional<V2TimImageElem> imageElem() const;
    std::optional<V2TimSoundElem> soundElem() const;
    std::optional<V2TimFileElem> fileElem() const;
    std::optional<V2TimGroupTipsElem> groupTipsElem() const;
    std::optional<V2TimGroupReportElem> groupReportElem() const;

private:
    std::optional<Json> element(qint64 type) const;
};

} // namespace orvat
