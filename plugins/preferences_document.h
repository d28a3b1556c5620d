#pragma once

#include <QByteArray>
#include <QVariantList>
#include <nlohmann/json.hpp>
#include <optional>

namespace orvat {

// The key-value preferences as one JSON object. Values are typed by their JSON
// form: true/false, an integer (3), a floating number (3.0), text ("3") and a
// list of text; keys keep the order they were first set in.
class PreferencesDocument
{
public:
    PreferencesDocument();

    // Nothing when `bytes` is not a JSON object, or nests deeper than any
    // document we write (see framework/json/json.h).
    static std::optional<PreferencesDocument> parse(const QByteArray &bytes);
    QByteArray serialize() const;

    // Whether `value` is one of the storable kinds (bool, integer, finite
    // double, text, list of text).
    static bool isStorable(const QVariant &value);

    // `value` must be storable. A key already present keeps its place.
    void set(const QString &key, const QVariant &value);
    bool remove(const QString &key);
    // Removes every key starting with `prefix` ("" removes all); returns how many.
    int removeWithPrefix(const QString &prefix);

    // [{"key", "value"}] in key order. Values of a kind we never write are left out.
    QVariantList entries() const;

private:
    nlohmann::ordered_json m_json;
};

} // namespace orvat
