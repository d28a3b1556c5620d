#pragma once

#include "app/services/legal/remote_legal_state.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/models/legal/legal_release_fixture.h"

#include <QHash>
#include <QStringList>
#include <optional>

namespace orvat::test {

// The network and the cache of a remote legal state, scripted: the published
// list, the document texts by revision, and a cache held in memory.
class ScriptedRemoteLegal
{
public:
    QList<OrderedJson> published;
    bool listFails = false;
    QHash<QString, QString> texts; // revision → HTML
    std::optional<QString> cache;
    bool writesFail = false;

    int listRequests = 0;
    QStringList documentRequests;
    int cacheWrites = 0;

    // Publishes `update` and serves the texts of `release`'s documents.
    void publish(const OrderedJson &update, const LegalReleaseFixture &release);
    void serveTexts(const LegalReleaseFixture &release);

    RemoteLegalSources sources();
    OrderedJson cacheJson() const;
};

} // namespace orvat::test
