#pragma once

#include "app/models/legal/legal_release_binding.h"
#include "framework/async/clock.h"
#include "framework/json/json.h"

#include <QList>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// Fetches remote legal updates and their document texts with a client of its
// own: no interceptors (no tokens, device headers or logging), 3-second
// connect and receive time-outs, redirects never followed. The update list
// holds at most 100 updates and a document at most 1 MiB, checked while it
// arrives.
class RemoteLegalRepository
{
public:
    static constexpr int maxUpdates = 100;
    static constexpr qint64 maxDocumentBytes = 1048576;

    // `apiBaseUrl` is the REST API base; `webOrigin` the public site serving
    // "/legal/releases/<revision>.html".
    RemoteLegalRepository(const QString &apiBaseUrl, const QString &webOrigin,
                          std::shared_ptr<Clock> clock);
    ~RemoteLegalRepository();
    RemoteLegalRepository(const RemoteLegalRepository &) = delete;
    RemoteLegalRepository &operator=(const RemoteLegalRepository &) = delete;

    // GET /api/v2/legal-updates for the package's client release and platform:
    // the update objects as received, or a LegalFormatError
    // ("Invalid legal update list") for a list that is no array or too long.
    QCoro::Task<QList<OrderedJson>> updates(const LegalReleaseBinding &package);

    // The HTML text of the released document `revision`; LegalFormatError
    // "Invalid document revision" or "Invalid document size".
    QCoro::Task<QString> document(const QString &revision);

    // Closes the client at once, cancelling requests in flight.
    void close();

private:
    struct Private;
    std::shared_ptr<Private> d;
};

} // namespace orvat
