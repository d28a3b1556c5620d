#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <optional>
#include <utility>

namespace orvat::standin {

// One HTTP request as the router sees it.
struct Request
{
    QByteArray method;
    // The path split at "/" and then percent-decoded, so an encoded "/" stays
    // inside its segment. "/a//b/" gives "a", "", "b", "".
    QStringList segments;
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;

    // Builds the segments from the path as sent (percent-encoded).
    static QStringList segmentsOf(const QString &encodedPath);

    std::optional<QByteArray> header(const QByteArray &name) const;
    // The token of an "Authorization: Bearer <token>" header; nothing when
    // there is none or it has another form.
    std::optional<QString> bearerToken() const;

    // A query value given at most once; a repeated key is refused (400).
    std::optional<QString> queryValue(const QString &key) const;
};

} // namespace orvat::standin
