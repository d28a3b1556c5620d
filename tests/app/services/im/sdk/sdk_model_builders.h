#pragma once

#include "framework/json/json.h"
#include "imsdk/model/model_keys.h"
#include "imsdk/model/v2tim_conversation.h"
#include "imsdk/model/v2tim_message.h"
#include "imsdk/sdk/v2tim_constants.h"

namespace orvat::test {

// SDK objects as the service sends them, for mapper tests.
namespace mk = imkeys::message;
namespace ek = imkeys::elem;
namespace ck = imkeys::conversation;

inline Json textElement(const QString &text)
{
    return {{ek::type, V2TIM_ELEM_TYPE_TEXT}, {ek::text, text}};
}

inline Json customElement(const QString &data)
{
    return {{ek::type, V2TIM_ELEM_TYPE_CUSTOM}, {ek::data, data}};
}

// A private message from "peer" with one element, sent at 1700000000 s.
inline Json c2cMessage(const Json &element, const char *id = "m1")
{
    return {{mk::msgId, id},
            {mk::convType, V2TIM_C2C},
            {mk::convId, "peer"},
            {mk::userId, "peer"},
            {mk::sender, "peer"},
            {mk::serverTime, 1700000000},
            {mk::status, 2},
            {mk::isFromSelf, false},
            {mk::elemType, element.value(ek::type, 0)},
            {mk::elements, Json::array({element})}};
}

// The same as a message of group "g1".
inline Json groupMessage(const Json &element, const char *id = "m1")
{
    Json m = c2cMessage(element, id);
    m[mk::convType] = V2TIM_GROUP;
    m[mk::convId] = "g1";
    m.erase(mk::userId);
    m[mk::groupId] = "g1";
    return m;
}

inline V2TimMessage sdkMessage(Json json)
{
    return V2TimMessage(std::move(json));
}

} // namespace orvat::test
