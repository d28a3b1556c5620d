/*
 * Stores the session as one JSON entry in the secure store, bound to the environment and API
 * address it belongs to. load() accepts only an entry of version 1 and of the same scope, and
 * save() and prepareRefresh() read the existing entry first to keep a refresh id that still
 * applies. Signing out writes a marker in place of the tokens instead of removing the entry.
 * Unreadable entries surface as FormatException.
 */
#include "secure_session_persistence.h"

#include "app/core/errors/format_exception.h"
#include "framework/crypto/uuid.h"

#include <vector>

namespace orvat {

namespace {

// Empty text is stored as null, which optionalText() reads back as absent. An empty next step
// therefore returns from load() as the default one, and an empty user id as empty.
nlohmann::ordered_json textOrNull(const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    return text.toStdString();
}

QString requiredToken(const Json &entry, const char *key)
{
    // Missing, not a string and empty all fail alike: a session without both tokens is of no use.
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string() || it->get_ref<const std::string &>().empty())
        throw FormatException(QStringLiteral("Incomplete session snapshot"));
    return it->get<QString>();
}

// A member of another type leaves the entry as unreadable as a broken one, so
// it fails the same way and start-up can offer to sign in again.
std::optional<QString> optionalText(const Json &entry, const char *key)
{
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw FormatException(QStringLiteral("Malformed session snapshot"));
    return it->get<QString>();
}

} // namespace

// These keys are only ever removed here, never read.
QStringList SecureSessionPersistence::legacyKeys()
{
    return {QStringLiteral("orvat_access_token"), QStringLiteral("orvat_refresh_token"),
            QStringLiteral("orvat_next_step"), QStringLiteral("orvat_user_id")};
}

SecureSessionPersistence::SecureSessionPersistence(SecureStore store, QString environment,
                                                   QString apiBaseUrl, Logger logger)
    : m_store(std::move(store))
    , m_scope(environment + QLatin1Char('|') + apiBaseUrl)
    , m_logger(std::move(logger))
{}

QCoro::Task<std::optional<AuthTokenSnapshot>> SecureSessionPersistence::load()
{
    const std::optional<Json> entry = co_await readEntry();
    if (!entry) {
        // Leaves the signed-out marker behind and drops the old keys, so the next load() finds the
        // marker and has nothing to write.
        co_await clear();
        co_return std::nullopt;
    }
    const auto signedOut = entry->find("signed_out");
    // Must come before the scope check: the marker carries no scope and would otherwise be cleared
    // and rewritten on every load.
    if (signedOut != entry->end() && signedOut->is_boolean() && signedOut->get<bool>())
        co_return std::nullopt;
    const auto scope = entry->find("environment_scope");
    // Tokens of another environment or address are discarded, not reported as an error.
    if (scope == entry->end() || !scope->is_string() || scope->get<QString>() != m_scope) {
        co_await clear();
        co_return std::nullopt;
    }
    const QString accessToken = requiredToken(*entry, "access_token");
    const QString refreshToken = requiredToken(*entry, "refresh_token");
    const std::optional<QString> nextStep = optionalText(*entry, "next_step");
    const std::optional<QString> userId = optionalText(*entry, "user_id");
    co_return AuthTokenSnapshot{accessToken, refreshToken,
                                nextStep.value_or(AuthTokenSnapshot::defaultNextStep()),
                                userId.value_or(QString())};
}

QCoro::Task<> SecureSessionPersistence::save(AuthTokenSnapshot snapshot)
{
    const std::optional<Json> existing = co_await readEntry();
    OrderedJson entry = entryFor(snapshot);
    // Saving again with an unchanged refresh token keeps the id of a refresh that may still be
    // under way. A new refresh token leaves the id out.
    if (const auto id = reusableRefreshId(existing, snapshot.refreshToken))
        entry["refresh_request_id"] = id->toStdString();
    co_await write(entry);
    // Comes after the write, so a failed write throws before any old key is touched.
    co_await removeLegacyKeys();
}

// Does not read the entry first, so it can also replace one that readEntry() refuses.
QCoro::Task<> SecureSessionPersistence::clear()
{
    OrderedJson marker = OrderedJson::object();
    marker["version"] = 1;
    marker["signed_out"] = true;
    co_await write(marker);
    co_await removeLegacyKeys();
}

QCoro::Task<QString> SecureSessionPersistence::prepareRefresh(AuthTokenSnapshot snapshot)
{
    // An attempt repeated with the same refresh token, even after a restart, finds the stored id
    // and sends no second one into use.
    const std::optional<Json> existing = co_await readEntry();
    if (const auto id = reusableRefreshId(existing, snapshot.refreshToken))
        co_return *id;
    const QString id = Uuid::v4();
    OrderedJson entry = entryFor(snapshot);
    entry["refresh_request_id"] = id.toStdString();
    // Written before the id is handed out, so the caller never holds an id that a failed write
    // left unstored.
    co_await write(entry);
    co_return id;
}

// Empty only when the store has no entry. Text that is not JSON, or is not a version 1 object,
// throws, so callers can use find() on the result without checking its type.
QCoro::Task<std::optional<Json>> SecureSessionPersistence::readEntry() const
{
    const QString entryKey = key();
    const std::optional<QString> text = co_await m_store.read(entryKey);
    if (!text)
        co_return std::nullopt;
    Json entry;
    try {
        entry = parseJson(text->toUtf8());
    } catch (const JsonFormatError &e) {
        throw FormatException(QString::fromUtf8(e.what()));
    }
    // The order matters: the type and the presence of the member are settled before it is indexed.
    const bool supported = entry.is_object() && entry.contains("version") &&
                           entry["version"].is_number() && entry["version"] == 1;
    if (!supported)
        throw FormatException(QStringLiteral("Unsupported session snapshot"));
    co_return entry;
}

OrderedJson SecureSessionPersistence::entryFor(const AuthTokenSnapshot &snapshot) const
{
    OrderedJson entry = OrderedJson::object();
    entry["version"] = 1;
    entry["environment_scope"] = m_scope.toStdString();
    entry["access_token"] = snapshot.accessToken.toStdString();
    entry["refresh_token"] = snapshot.refreshToken.toStdString();
    entry["next_step"] = textOrNull(snapshot.nextStep);
    entry["user_id"] = textOrNull(snapshot.userId);
    return entry;
}

// Gives the stored id only if scope and refresh token both match. The signed-out marker has
// neither, so no id survives a sign-out.
std::optional<QString>
SecureSessionPersistence::reusableRefreshId(const std::optional<Json> &entry,
                                            const QString &refreshToken) const
{
    if (!entry)
        return std::nullopt;
    const auto scope = entry->find("environment_scope");
    const auto token = entry->find("refresh_token");
    const auto id = entry->find("refresh_request_id");
    if (scope == entry->end() || !scope->is_string() || scope->get<QString>() != m_scope)
        return std::nullopt;
    if (token == entry->end() || !token->is_string() || token->get<QString>() != refreshToken)
        return std::nullopt;
    if (id == entry->end() || !id->is_string())
        return std::nullopt;
    return id->get<QString>();
}

QCoro::Task<> SecureSessionPersistence::write(OrderedJson entry)
{
    const QString text = QString::fromUtf8(toJsonBytes(entry));
    // The whole entry goes under one key in a single write, so tokens, scope and refresh id are
    // replaced together.
    co_await m_store.write(key(), text);
}

QCoro::Task<> SecureSessionPersistence::removeLegacyKeys()
{
    std::vector<QCoro::Task<>> removals;
    // All removals are requested before the first is awaited, and each is awaited in its own try,
    // so one failure does not stop the rest.
    for (const QString &legacy : legacyKeys())
        removals.push_back(m_store.remove(legacy));
    // Leftovers of the old layout do no harm; a failed removal is retried by
    // the next save or clear.
    for (auto &removal : removals) {
        try {
            co_await removal;
        } catch (const std::exception &e) {
            m_logger.log(QStringLiteral("auth.recovery"),
                         QStringLiteral("legacy_session_key_cleanup_failed error=%1")
                             .arg(QString::fromUtf8(e.what())));
        }
    }
}

} // namespace orvat
