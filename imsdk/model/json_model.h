#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// An SDK object as the service sent it, read member by member: a member that
// is missing or of another JSON type reads as absent, never as an error. The
// JSON itself stays available (toJson), so a scripted reply can drop or retype
// any member and the reader sees exactly that.
class JsonModel
{
public:
    JsonModel();
    // A value that is not an object is kept as an empty object.
    explicit JsonModel(Json json);

    const Json &toJson() const { return m_json; }
    bool hasMember(const char *key) const;

protected:
    std::optional<QString> stringMember(const char *key) const;
    // Only JSON integers; 3.0 and "3" read as absent.
    std::optional<qint64> intMember(const char *key) const;
    std::optional<bool> boolMember(const char *key) const;
    std::optional<Json> objectMember(const char *key) const;
    std::optional<Json> arrayMember(const char *key) const;
    // The string entries of an array member; entries of other types are left out.
    std::optional<QStringList> stringListMember(const char *key) const;

    template <typename T> std::optional<T> modelMember(const char *key) const
    {
        auto object = objectMember(key);
        if (!object)
            return std::nullopt;
        return T(std::move(*object));
    }

    // The object entries of an array member, each as a model.
    template <typename T> std::optional<QList<T>> modelListMember(const char *key) const
    {
        auto array = arrayMember(key);
        if (!array)
            return std::nullopt;
        QList<T> out;
        for (const auto &entry : *array) {
            if (entry.is_object())
                out.append(T(entry));
        }
        return out;
    }

    Json m_json;
};

} // namespace orvat
