/*
 * Sends the signed-in user's account requests, from profile saves and blocking to portfolio
 * images. Methods build a body or query and pass it, with the shared client, to helper coroutines
 * or straight to the client; homepage calls go on to creatorrequests. The helpers take the client
 * pointer and their inputs by value, so they do not touch the repository object while a request is
 * under way. Profile saves carry a version for the service to compare, and blocking carries a key
 * that marks repeats.
 */
#include "network_mine_account_repository.h"

#include "app/api/creator/creator_profile_requests.h"
#include "app/core/errors/format_exception.h"
#include "app/utils/argument_error.h"
#include "framework/json/json.h"
#include "network_mine_repository.h"

#include <QUrl>

namespace orvat {

NetworkMineAccountRepository::NetworkMineAccountRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

namespace {

OrderedJson profileBody(const MineProfileUpdate &update)
{
    // The service reads the keys in this order.
    OrderedJson body = OrderedJson::object();
    body["nickname"] = toStdString(update.nickname.trimmed());
    body["bio"] = toStdString(update.bio.trimmed());
    // A default OrderedJson is null, so an unset gender is written as null instead of being left
    // out.
    body["gender"] = update.gender ? OrderedJson(toStdString(*update.gender)) : OrderedJson();
    // An absent value leaves its key out, while an empty string is still sent, so the two differ
    // on the wire.
    const auto optional = [&body](const char *key, const std::optional<QString> &value) {
        if (value)
            body[key] = toStdString(*value);
    };
    optional("avatar_asset_id", update.avatarAssetId);
    // Trimmed inside the optional, so an absent URL stays absent; a blank one goes out as an empty
    // string.
    optional("avatar_url",
             update.avatarUrl ? std::optional<QString>(update.avatarUrl->trimmed()) : std::nullopt);
    optional("birthday", update.birthday);
    optional("occupation_code", update.occupationCode);
    optional("region_province_code", update.provinceCode);
    optional("region_city_code", update.cityCode);
    optional("region_district_code", update.districtCode);
    return body;
}

QCoro::Task<MineProfile> patchProfile(std::shared_ptr<NetworkClient> client,
                                      MineProfileUpdate update)
{
    RequestArgs args;
    // The quotes make the version an entity tag, the form HTTP requires in this header: version 7
    // goes out as "7", quotes included.
    args.options.headers.set("If-Match",
                             QByteArray("\"") + QByteArray::number(update.expectedVersion) + '"');
    const QString path = QStringLiteral("/me/profile");
    // The reply goes through the full profile decoder, so a save answers a complete MineProfile
    // and not just the changed fields.
    auto pending = client->patch(path, RequestBody(profileBody(update)),
                                 NetworkMineRepository::decodeV2Profile, std::move(args));
    co_return co_await std::move(pending);
}

// A write whose reply's data is not read.
QCoro::Task<> sendBody(std::shared_ptr<NetworkClient> client, QByteArray method, QString path,
                       OrderedJson body)
{
    RequestArgs args;
    args.data = std::move(body);
    co_await client->requestData(path, std::move(method), std::move(args));
}

} // namespace

// No version is compared here; the service decides from the "If-Match" header that patchProfile()
// sets.
QCoro::Task<MineProfile>
NetworkMineAccountRepository::updateProfileVersioned(MineProfileUpdate update)
{
    return patchProfile(m_client, std::move(update));
}

QCoro::Task<> NetworkMineAccountRepository::blockUser(QString userId, QString key,
                                                      std::optional<CancellationToken> cancel)
{
    return send(m_client, "PUT", std::move(userId), std::move(key), std::move(cancel));
}

QCoro::Task<> NetworkMineAccountRepository::unblockUser(QString userId, QString key)
{
    return send(m_client, "DELETE", std::move(userId), std::move(key), std::nullopt);
}

QCoro::Task<> NetworkMineAccountRepository::send(std::shared_ptr<NetworkClient> client,
                                                 QByteArray method, QString userId, QString key,
                                                 std::optional<CancellationToken> cancel)
{
    // The id comes from the service's lists and goes into the path: anything
    // but a plain positive number ("../me/sessions/current") could aim this
    // signed-in write at another resource.
    const std::optional<QString> id = blockableUserId(userId);
    // Thrown inside the coroutine, so the error surfaces when the task is awaited.
    if (!id)
        throw ArgumentError(userId, QStringLiteral("userId"), QStringLiteral("用户标识无效"));
    RequestArgs args;
    // PUT carries an empty object as its body and DELETE carries none. `method` has to be read
    // here, ahead of the move into requestData().
    if (method == "PUT")
        args.data = OrderedJson::object();
    // The key comes from the caller, since this method cannot tell a retry from a new request.
    args.options.headers.set("Idempotency-Key", key.toUtf8());
    args.cancelToken = std::move(cancel);
    // Built from the id that blockableUserId() returned, not from the raw `userId`, so what was
    // checked is what reaches the path.
    const QString path = QStringLiteral("/users/%1/block").arg(*id);
    co_await client->requestData(path, std::move(method), std::move(args));
}

QCoro::Task<> NetworkMineAccountRepository::changePassword(QString currentPassword,
                                                           QString newPassword)
{
    // Not a coroutine: the body is built during the call and handed over by value, so the task
    // does not depend on this repository.
    OrderedJson body = OrderedJson::object();
    body["verification_method"] = "password";
    body["old_password"] = toStdString(currentPassword);
    body["new_password"] = toStdString(newPassword);
    return sendBody(m_client, "PUT", QStringLiteral("/me/password"), std::move(body));
}

QCoro::Task<> NetworkMineAccountRepository::cancelAccount(QString password, QString reasonNote)
{
    OrderedJson body = OrderedJson::object();
    body["verification_method"] = "password";
    body["password"] = toStdString(password);
    // A fixed code; the user's own words travel separately in "reason_note".
    body["reason_code"] = "user_initiated";
    const QString note = reasonNote.trimmed();
    if (!note.isEmpty())
        body["reason_note"] = toStdString(note);
    return sendBody(m_client, "POST", QStringLiteral("/me/account-cancellations"), std::move(body));
}

QCoro::Task<MineBlockedUsersPage>
NetworkMineAccountRepository::fetchBlockedUsers(std::optional<QString> cursor, int limit)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    // Sent as given, without a range check here.
    args.queryParameters["limit"] = limit;
    if (cursor && !cursor->isEmpty())
        args.queryParameters["cursor"] = toStdString(*cursor);
    const QString path = QStringLiteral("/me/blocked_users");
    return m_client->get(path, MineBlockedUsersPage::fromJson, std::move(args));
}

QCoro::Task<ChinaRegionCatalog> NetworkMineAccountRepository::fetchChinaRegions()
{
    const QString path = QStringLiteral("/profile-options/china-regions");
    // Every province, city and district of the country in one answer.
    RequestArgs args;
    // 32 MiB, or 33554432 bytes, set in this request's own options, so other requests keep their
    // limit.
    args.options.maxReplyBytes = 32 * 1024 * 1024;
    return m_client->getWithReader(path, ChinaRegionCatalog::read, std::move(args));
}

QCoro::Task<QList<MineOccupationOption>> NetworkMineAccountRepository::fetchOccupationOptions()
{
    const QString path = QStringLiteral("/profile-options/occupations");
    return m_client->get(path, occupationOptionsFromJson);
}

namespace {

QCoro::Task<MineCreatorApplication> latestApplication(std::shared_ptr<NetworkClient> client)
{
    const QString path = QStringLiteral("/me/creator-applications/latest");
    // The decoder reads data that is not an object as an application with status "none", so such
    // an answer is not an error here.
    auto pending = client->get(path, NetworkMineRepository::decodeCreatorApplication);
    co_return co_await std::move(pending);
}

QString portfolioAssetId(const Json &data)
{
    // Data that is not an object gives end(), the same as an object without the key, so both meet
    // the error below.
    const auto it = data.is_object() ? data.find("asset_id") : data.end();
    // The end() test has to come first, as an end iterator must not be dereferenced. A missing,
    // null or blank id ends up empty.
    const QString id = it == data.end() || it->is_null() ? QString() : jsonValueText(*it).trimmed();
    if (id.isEmpty())
        throw FormatException(QStringLiteral("图片上传响应缺少资产标识"));
    return id;
}

QCoro::Task<QString> uploadPortfolioImage(std::shared_ptr<NetworkClient> client, QByteArray bytes,
                                          QString fileName, QString mimeType)
{
    // "Image/PNG " becomes "image/png", while "png" has no slash and is refused before the upload.
    const QByteArray contentType = mimeType.trimmed().toLower().toLatin1();
    if (!contentType.contains('/'))
        throw FormatException(QStringLiteral("Invalid media type: ") + mimeType);
    FormData form;
    form.addField(QStringLiteral("purpose"), QStringLiteral("creator_portfolio"));
    // The bytes are moved into the form, so `bytes` must not be read after this.
    form.addFile(QStringLiteral("file"), {std::move(bytes), fileName, contentType});
    const QString path = QStringLiteral("/media/images");
    // Read here, not by the client, so a reply without an id fails with
    // its own text rather than the client's "malformed reply".
    auto pending = client->upload(path, std::move(form), [](const Json &data) { return data; });
    const Json data = co_await std::move(pending);
    co_return portfolioAssetId(data);
}

} // namespace

QCoro::Task<MineCreatorApplication> NetworkMineAccountRepository::fetchLatestCreatorApplication()
{
    return latestApplication(m_client);
}

QCoro::Task<QString> NetworkMineAccountRepository::prepareImageAsset(QByteArray bytes,
                                                                     QString fileName,
                                                                     QString mimeType)
{
    return uploadPortfolioImage(m_client, std::move(bytes), std::move(fileName),
                                std::move(mimeType));
}

QCoro::Task<CreatorHomepage> NetworkMineAccountRepository::fetchCreatorHomepage()
{
    return creatorrequests::fetchHomepage(m_client);
}

// Passes the version, post ids and intro on as given; a rule about them belongs in creatorrequests
// or at the service, not here.
QCoro::Task<CreatorHomepage>
NetworkMineAccountRepository::updateCreatorHomepage(qint64 version, QList<qint64> featuredPostIds,
                                                    QString intro)
{
    return creatorrequests::updateHomepage(m_client, version, std::move(featuredPostIds),
                                           std::move(intro));
}

QCoro::Task<CreatorHomepageSettings> NetworkMineAccountRepository::fetchCreatorHomepageSettings()
{
    return creatorrequests::fetchHomepageSettings(m_client);
}

QCoro::Task<CreatorHomepageSettings>
NetworkMineAccountRepository::updateCreatorHomepageSettings(CreatorHomepageSettingsUpdate update)
{
    return creatorrequests::updateHomepageSettings(m_client, std::move(update));
}

} // namespace orvat
