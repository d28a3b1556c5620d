#pragma once

#include "framework/json/json.h"

#include <QHash>
#include <QStringList>

namespace orvat {

// What the server lets the signed-in account do. The default grants nothing
// and restricts nothing.
class OVUserCapabilities
{
public:
    struct Fields
    {
        bool canEnterBusiness = false;
        bool canApplyCreator = false;
        bool canCreateChatGroup = false;
        QStringList restrictedCapabilities;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    OVUserCapabilities() = default;
    explicit OVUserCapabilities(Fields fields)
        : m_fields(std::move(fields))
    {}

    bool canEnterBusiness() const { return m_fields.canEnterBusiness; }
    bool canApplyCreator() const { return m_fields.canApplyCreator; }
    bool canCreateChatGroup() const { return m_fields.canCreateChatGroup; }
    // Names of the features the server holds back ("chat", ...).
    const QStringList &restrictedCapabilities() const { return m_fields.restrictedCapabilities; }
    const Fields &fields() const { return m_fields; }

    // Missing or null members read as false / empty; a member of another type
    // fails with JsonTypeError, as does a value that is not an object.
    static OVUserCapabilities fromJson(const Json &json);
    // Every key, in a fixed order.
    OrderedJson toJson() const;

    friend bool operator==(const OVUserCapabilities &, const OVUserCapabilities &) = default;

private:
    Fields m_fields;
};

size_t qHash(const OVUserCapabilities &capabilities, size_t seed = 0);

} // namespace orvat
