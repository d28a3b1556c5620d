#pragma once

#include "route_error.h"
#include "route_location.h"

#include <QHash>
#include <any>
#include <optional>

namespace orvat {

// What a page builder and a redirect see of a navigation: the matched
// location, its decoded path parameters and query, and the navigation's extra.
struct RouteState
{
    QString uri;     // the location with its query, e.g. "/posts/3?comment_id=9"
    QString path;    // the matched location without the query, e.g. "/posts/3"
    QString pattern; // the route's full pattern, e.g. "/posts/:post_id"; empty when unmatched
    QString name;    // the route's name, if it has one
    QHash<QString, QString> pathParameters;
    QueryItems query;
    std::any extra;
    std::optional<RouteError> error; // set only for the error page

    std::optional<QString> pathParameter(const QString &key) const;
    // The first value given for `key`.
    std::optional<QString> queryParameter(const QString &key) const;
    QStringList queryValues(const QString &key) const;

    // A decimal integer path parameter; throws std::invalid_argument when it is
    // missing or not a decimal integer (the page builder fails, the error page shows).
    qint64 pathInteger(const QString &key) const;
    // A decimal integer query parameter, read leniently: missing or malformed is nothing.
    std::optional<qint64> queryInteger(const QString &key) const;

    // The extra when it holds a T, else null.
    template <typename T> const T *extraAs() const { return std::any_cast<T>(&extra); }
};

// Reads a decimal integer ("12", "-3", "+7"; no spaces, no other bases).
std::optional<qint64> parseDecimalInteger(const QString &text);

} // namespace orvat
