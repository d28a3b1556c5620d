#pragma once

#include "model_keys.h"
#include "v2tim_message.h"

#include <QString>
#include <optional>

namespace orvat {

// What every SDK call answers: a code (0 is success), a description, and for
// calls with a value the value when the service gave one.
struct V2TimCallback
{
    int code = 0;
    QString desc;
};

template <typename T> struct V2TimValueCallback
{
    int code = 0;
    QString desc;
    std::optional<T> data;
};

// The outcome of createTextMessage and its kin: the creation id and the message.
class V2TimMsgCreateInfoResult : public JsonModel
{
public:
    using JsonModel::JsonModel;
    std::optional<QString> id() const { return stringMember(imkeys::createInfo::id); }
    std::optional<V2TimMessage> messageInfo() const
    {
        return modelMember<V2TimMessage>(imkeys::createInfo::message);
    }
};

} // namespace orvat
