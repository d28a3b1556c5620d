#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>

namespace orvat::standin {

class Database;

// Remote legal updates the service publishes, as release objects with their
// `remote_update` member, in order of publication.
class LegalUpdates
{
public:
    static constexpr int kMaxListed = 100;

    explicit LegalUpdates(Database &db);

    void publish(const OrderedJson &update);
    // The updates for a client release and platform: those whose
    // `remote_update.client_release_ids` and `platforms` name them; at most
    // the newest kMaxListed.
    QList<OrderedJson> forRelease(const QString &clientReleaseId, const QString &platform) const;

private:
    Database &m_db;
};

} // namespace orvat::standin
