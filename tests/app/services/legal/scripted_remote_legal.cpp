/*
 * Backs the callbacks of a RemoteLegalSources with the plain fields of one object, so a test sets
 * answers and failures beforehand and reads the counters and the cache afterwards. Fields are read
 * at each request, not when sources() is called, so the script can change midway. The callbacks
 * hold a raw pointer to the object, which must therefore outlive them and stay in place.
 */
#include "scripted_remote_legal.h"

#include "app/models/legal/legal_errors.h"

namespace orvat::test {

namespace {

QCoro::Task<QList<OrderedJson>> listOf(ScriptedRemoteLegal *remote)
{
    // Counted before the failure check, so a refused request shows up too.
    ++remote->listRequests;
    if (remote->listFails)
        throw LegalStateError(QStringLiteral("network down"));
    const QList<OrderedJson> list = remote->published; // co_return would move the member
    co_return list;
}

QCoro::Task<QString> textOf(ScriptedRemoteLegal *remote, QString revision)
{
    remote->documentRequests.append(revision);
    if (!remote->texts.contains(revision))
        throw LegalStateError(QStringLiteral("no such document"));
    const QString text = remote->texts.value(revision);
    co_return text;
}

QCoro::Task<> write(ScriptedRemoteLegal *remote, QString text)
{
    // A failed write leaves both the counter and the old cache as they were.
    if (remote->writesFail)
        throw LegalStateError(QStringLiteral("Legal cache write failed"));
    ++remote->cacheWrites;
    remote->cache = text;
    co_return;
}

} // namespace

void ScriptedRemoteLegal::publish(const OrderedJson &update, const LegalReleaseFixture &release)
{
    published.append(update);
    serveTexts(release);
}

void ScriptedRemoteLegal::serveTexts(const LegalReleaseFixture &release)
{
    for (const auto &doc : release.documents)
        texts.insert(doc.revision, QString::fromUtf8(doc.html));
}

RemoteLegalSources ScriptedRemoteLegal::sources()
{
    RemoteLegalSources s;
    s.readCache = [this] { return cache; };
    s.writeCache = [this](QString text) { return write(this, std::move(text)); };
    s.fetchUpdates = [this] { return listOf(this); };
    s.fetchDocument = [this](QString revision) { return textOf(this, std::move(revision)); };
    return s;
}

OrderedJson ScriptedRemoteLegal::cacheJson() const
{
    return cache ? parseOrderedJson(cache->toUtf8()) : OrderedJson();
}

} // namespace orvat::test
