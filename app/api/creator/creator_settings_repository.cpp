/*
 * Reads and writes the creator's settings document and posts requests to change the main
 * interests. The repository's methods only pass their arguments to free coroutines, which get the
 * shared client by value and so do not depend on the repository while they wait. Both writes carry
 * a version in "If-Match"; the interest request also carries an idempotency key.
 */
#include "creator_settings_repository.h"

#include "app/api/client/network_client_provider.h"
#include "creator_profile_repository.h"

namespace orvat {

namespace {

const QString kSettingsPath = QStringLiteral("/me/creator-settings");

// An empty list gives [], so both interest keys of the change request are arrays in every case.
OrderedJson textList(const QStringList &texts)
{
    OrderedJson list = OrderedJson::array();
    for (const QString &text : texts)
        list.push_back(toStdString(text));
    return list;
}

QCoro::Task<CreatorSettings> fetching(std::shared_ptr<NetworkClient> client)
{
    auto pending = client->get(kSettingsPath, CreatorSettings::fromJson);
    co_return co_await std::move(pending);
}

// The version goes only into the header; settingsBody does not include it. `settings` stays in the
// coroutine, so body and header are taken from the same record.
QCoro::Task<CreatorSettings> putting(std::shared_ptr<NetworkClient> client,
                                     CreatorSettings settings)
{
    RequestArgs args;
    args.data = NetworkCreatorSettingsRepository::settingsBody(settings);
    args.options.headers.set("If-Match", creatorIfMatch(settings.version));
    auto pending = client->put(kSettingsPath, CreatorSettings::fromJson, std::move(args));
    co_return co_await std::move(pending);
}

// The two lists have the same type and stand first and last: the current interests come first, the
// wanted ones last. Swapping them would still compile and would ask for the reverse change.
QCoro::Task<CreatorInterestChange> posting(std::shared_ptr<NetworkClient> client,
                                           QStringList baseInterestIds, qint64 interestVersion,
                                           QString key, QStringList interestIds)
{
    OrderedJson body = OrderedJson::object();
    body["interest_ids"] = textList(interestIds);
    body["base_interest_ids"] = textList(baseInterestIds);
    RequestArgs args;
    args.data = std::move(body);
    // This is the version of the interests, passed in separately, and not the `version` of the
    // settings document that putting() uses.
    args.options.headers.set("If-Match", creatorIfMatch(interestVersion));
    // The key is taken from the caller and not made here, so that a retry can send the same one
    // again.
    args.options.headers.set("Idempotency-Key", key.toUtf8());
    const QString path = QStringLiteral("/me/creator-interest-change-requests");
    auto pending = client->post(path, CreatorInterestChange::fromJson, std::move(args));
    co_return co_await std::move(pending);
}

} // namespace

NetworkCreatorSettingsRepository::NetworkCreatorSettingsRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

// Lists the fields by hand, so a new settings field is not written until it is added here.
OrderedJson NetworkCreatorSettingsRepository::settingsBody(const CreatorSettings &settings)
{
    OrderedJson body = OrderedJson::object();
    body["watermark_enabled"] = settings.watermarkEnabled;
    body["watermark_position"] = toStdString(settings.watermarkPosition);
    body["watermark_content"] = toStdString(settings.watermarkContent);
    body["direct_message_policy"] = toStdString(settings.directMessagePolicy);
    body["auto_reply_enabled"] = settings.autoReplyEnabled;
    // An unset reply is sent as an explicit null, so the key is present either way. An empty but
    // set reply goes out as "", which keeps the two cases apart.
    body["auto_reply_content"] = settings.autoReplyContent
                                     ? OrderedJson(toStdString(*settings.autoReplyContent))
                                     : OrderedJson();
    return body;
}

QCoro::Task<CreatorSettings> NetworkCreatorSettingsRepository::fetchSettings()
{
    return fetching(m_client);
}

QCoro::Task<CreatorSettings>
NetworkCreatorSettingsRepository::updateSettings(CreatorSettings settings)
{
    return putting(m_client, std::move(settings));
}

QCoro::Task<CreatorInterestChange> NetworkCreatorSettingsRepository::submitInterestChange(
    QStringList baseInterestIds, qint64 interestVersion, QString key, QStringList interestIds)
{
    return posting(m_client, std::move(baseInterestIds), interestVersion, std::move(key),
                   std::move(interestIds));
}

std::shared_ptr<CreatorSettingsRepository> makeCreatorSettingsRepository(Ref &ref)
{
    // Watching the client makes the repository depend on it: a new client leads to a new
    // repository.
    return std::make_shared<NetworkCreatorSettingsRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat
