/*
 * Uploads the restored account's basic consent at start-up and returns the tokens to start with. A
 * marker in the preferences ends the work early when the proof was already accepted. Otherwise a
 * private client posts the proof, backed by an in-memory token store that a refresh can replace or
 * clear. What that store holds afterwards decides the result: tokens to go on with, or a
 * signed-out start.
 */
#include "legal_account_sync.h"

#include "app/api/client/http_client_factory.h"
#include "app/api/client/network_client.h"
#include "app/core/errors/api_exception.h"
#include "app/models/legal/legal_errors.h"
#include "legal_upload_marker.h"

namespace orvat {

namespace {

// The tokens of the start-up upload, in memory; a committed refresh is also
// saved to the secure store, as the application would.
class StartupTokenStore final : public DurableAuthTokenStore,
                                public std::enable_shared_from_this<StartupTokenStore>
{
public:
    StartupTokenStore(AuthTokenSnapshot tokens, std::shared_ptr<SessionPersistence> persistence)
        : m_current(std::move(tokens))
        , m_persistence(std::move(persistence))
    {}

    std::optional<AuthTokenSnapshot> read() const override { return m_current; }
    QCoro::Task<> save(AuthTokenSnapshot snapshot) override
    {
        m_current = std::move(snapshot);
        return done();
    }
    QCoro::Task<> clear() override
    {
        m_current.reset();
        return done();
    }
    // Constant, because one store serves one start-up upload and no later session.
    qint64 sessionIdentity() const override { return 0; }
    QCoro::Task<std::optional<QString>> prepareRefresh(AuthTokenSnapshot snapshot) override
    {
        return prepare(m_persistence, std::move(snapshot));
    }
    QCoro::Task<bool> commitRefresh(AuthTokenSnapshot previous, AuthTokenSnapshot next) override
    {
        // The coroutine holds the store by shared pointer, so the store must itself be owned by
        // one; shared_from_this() throws otherwise.
        return commit(shared_from_this(), std::move(previous), std::move(next));
    }

private:
    static QCoro::Task<> done() { co_return; }

    static QCoro::Task<std::optional<QString>> prepare(std::shared_ptr<SessionPersistence> store,
                                                       AuthTokenSnapshot snapshot)
    {
        auto preparing = store->prepareRefresh(std::move(snapshot));
        co_return co_await std::move(preparing);
    }

    static QCoro::Task<bool> commit(std::shared_ptr<StartupTokenStore> self,
                                    AuthTokenSnapshot previous, AuthTokenSnapshot next)
    {
        // Accepts the new tokens just when the refresh began from the ones still held. After
        // clear(), or when other tokens were saved meanwhile, a late refresh is refused instead of
        // overwriting them.
        if (!self->m_current || self->m_current->refreshToken != previous.refreshToken)
            co_return false;
        // Saved before the memory copy changes: if saving throws, the old tokens stay current.
        auto saving = self->m_persistence->save(next);
        co_await std::move(saving);
        self->m_current = std::move(next);
        co_return true;
    }

    std::optional<AuthTokenSnapshot> m_current;
    std::shared_ptr<SessionPersistence> m_persistence;
};

// Closes the private client, with force, however the upload ends.
struct ClientCloser
{
    std::shared_ptr<HttpClient> client;
    ~ClientCloser() { client->close(CloseMode::Force); }
};

// Failures worth another try later; syncLegalAccount rethrows every other type.
bool isTransient(const ApiException &e)
{
    return e.type() == ApiExceptionType::connection || e.type() == ApiExceptionType::timeout ||
           e.type() == ApiExceptionType::server;
}

// Demands the JSON boolean true. A missing member, 1 or "true" throws, so the marker is not set.
void requireAccepted(const nlohmann::json &data)
{
    const auto accepted = data.is_object() ? data.find("accepted") : data.end();
    if (!data.is_object() || accepted == data.end() || !accepted->is_boolean() ||
        !accepted->get<bool>()) {
        throw LegalStateError(QStringLiteral("Account consent not confirmed"));
    }
}

} // namespace

QCoro::Task<std::optional<AuthTokenSnapshot>>
syncLegalAccount(LegalAccountSyncContext context, QString deviceId,
                 std::optional<AuthTokenSnapshot> tokens)
{
    if (!tokens)
        co_return std::nullopt;
    const OrderedJson proof = context.runtime->proof();
    Preferences preferences = context.runtime->preferences();
    co_await preferences.open();
    const QString userId = tokens->userId;
    const QString marker = legalUploadMarkerKey(proof, userId, QStringLiteral("base"));
    // Without a user id the marker is neither read nor written, so the upload is made again at the
    // next start.
    if (!userId.isEmpty() && preferences.getBool(marker) == true)
        co_return tokens;

    auto store = std::make_shared<StartupTokenStore>(*tokens, context.sessionPersistence);
    AppClientOptions options;
    options.baseUrl = context.apiBaseUrl;
    options.clock = context.clock;
    options.logger = context.logger;
    auto http = HttpClientFactory::buildAppClient(deviceId, store, options);
    // Declared before the upload so that its destructor runs on each way out below, a thrown
    // failure included.
    const ClientCloser closer{http};
    NetworkClient client(http, nullptr);

    std::exception_ptr failure;
    try {
        RequestArgs args;
        args.data = RequestBody(proof);
        const QString url =
            LegalRuntime::endpoint(context.apiBaseUrl, QStringLiteral("/me/legal-consents"));
        auto posting = client.requestData(url, "POST", std::move(args));
        const nlohmann::json data = co_await std::move(posting);
        requireAccepted(data);
    } catch (...) {
        // Kept for later, because co_await is not allowed inside a catch block and clearing the
        // session has to wait.
        failure = std::current_exception();
    }

    if (!failure) {
        if (!userId.isEmpty()) {
            auto marking = preferences.setBool(marker, true);
            co_await std::move(marking);
        }
        // Read from the store and not from the argument, since a refresh during the post may have
        // replaced the tokens.
        co_return store->read();
    }
    if (!store->read()) {
        // The refresh was refused: the application starts signed out.
        auto clearing = context.sessionPersistence->clear();
        co_await std::move(clearing);
        co_return std::nullopt;
    }
    try {
        // Errors other than ApiException, such as an unconfirmed consent, pass this handler and
        // reach the caller.
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        if (isTransient(e))
            co_return store->read();
        throw;
    }
}

} // namespace orvat
