#pragma once

#include "http/request.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// The cursors of the content lists: opaque to clients, and signed, so a
// cursor that was altered, made up, issued by another world or issued for
// another list is refused instead of quietly paging from somewhere else.
//
// A cursor is a list position (a few integers, e.g. a time and an id) and the
// scope it was issued for (e.g. "feed:discovery" or "replies:42"); its text is
// base64url(position) "." base64url(HMAC-SHA256(secret, scope, position)).
// The secret is made at random once per world and kept in its database.
class ContentCursors
{
public:
    explicit ContentCursors(Database &db);

    QString encode(const QString &scope, const QList<qint64> &position) const;
    // The position of a cursor issued for `scope`, or nothing when the text
    // is not one.
    std::optional<QList<qint64>> decode(const QString &scope, const QString &text) const;

    // The "cursor" query of a request: nothing when absent or empty; the
    // position when it is a cursor of `scope` with `arity` values; otherwise
    // refused with 400 40001 "cursor 无效".
    std::optional<QList<qint64>> fromQuery(const Request &request, const QString &scope,
                                           int arity) const;

private:
    QByteArray secret() const;
    QByteArray signature(const QString &scope, const QByteArray &payload) const;

    Database &m_db;
    mutable QByteArray m_secret;
};

} // namespace orvat::standin
