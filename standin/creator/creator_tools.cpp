/*
 * Keeps the creator tools' data in the world database. Homepage and settings versions, watermark,
 * message options and the current interest change travel as one JSON text per creator, so a caller
 * loads the state, changes it and saves it whole. Intro, cover and links are instead written
 * straight to the creator's row in content_creators. Applications have a table of their own:
 * filing inserts a pending row, a decision updates it, and lookups rebuild the record from its
 * columns. The setters and save leave the state's version numbers as the caller gave them.
 */
#include "creator_tools.h"

#include "world/database.h"
#include "world/stored_json.h"

namespace orvat::standin {

namespace {

Json textsJson(const QStringList &texts)
{
    Json list = Json::array();
    for (const QString &text : texts)
        list.push_back(toStdString(text));
    return list;
}

// Tolerates bad stored data: anything but an array gives an empty list, and entries that are not
// strings are skipped, so ["a", 3, "b"] reads as a, b.
QStringList textsOf(const Json &list)
{
    QStringList texts;
    if (list.is_array()) {
        for (const Json &entry : list) {
            if (entry.is_string())
                texts.append(toQString(entry.get<std::string>()));
        }
    }
    return texts;
}

// A missing key, a null and a value of another type all read as "not set", while an empty string
// still counts as set.
std::optional<QString> optionalTextOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return toQString(it->get<std::string>());
}

// The keys here must match those stateOf reads, since a key renamed on one side only would make
// saved values fall back to defaults.
Json stateJson(const CreatorToolState &s)
{
    Json json = {{"homepage_version", s.homepageVersion},
                 {"homepage_settings_version", s.homepageSettingsVersion},
                 {"cover_crop_ratio", toStdString(s.coverCropRatio)},
                 {"settings_version", s.settingsVersion},
                 {"interest_version", s.interestVersion},
                 {"watermark_enabled", s.watermarkEnabled},
                 {"watermark_position", toStdString(s.watermarkPosition)},
                 {"watermark_content", toStdString(s.watermarkContent)},
                 {"direct_message_policy", toStdString(s.directMessagePolicy)},
                 {"auto_reply_enabled", s.autoReplyEnabled}};
    // Optional parts are left out when unset, and stateOf turns the missing key back into an unset
    // optional.
    if (s.autoReplyContent)
        json["auto_reply_content"] = toStdString(*s.autoReplyContent);
    if (s.interestChange) {
        Json change = {{"id", s.interestChange->id},
                       {"status", toStdString(s.interestChange->status)},
                       {"interest_ids", textsJson(s.interestChange->interestIds)}};
        if (s.interestChange->reviewReasonNote)
            change["review_reason_note"] = toStdString(*s.interestChange->reviewReasonNote);
        json["interest_change"] = change;
    }
    return json;
}

// Starts from a default state and passes each field's own default as the fallback, so text saved
// before a key existed still loads.
CreatorToolState stateOf(const Json &json)
{
    CreatorToolState s;
    s.homepageVersion = integerOf(json, "homepage_version", s.homepageVersion);
    s.homepageSettingsVersion =
        integerOf(json, "homepage_settings_version", s.homepageSettingsVersion);
    s.coverCropRatio = textOf(json, "cover_crop_ratio", s.coverCropRatio);
    s.settingsVersion = integerOf(json, "settings_version", s.settingsVersion);
    s.interestVersion = integerOf(json, "interest_version", s.interestVersion);
    // The two flags fall back to false here, not to the default held in the struct.
    s.watermarkEnabled = json.value("watermark_enabled", false);
    s.watermarkPosition = textOf(json, "watermark_position", s.watermarkPosition);
    s.watermarkContent = textOf(json, "watermark_content", s.watermarkContent);
    s.directMessagePolicy = textOf(json, "direct_message_policy", s.directMessagePolicy);
    s.autoReplyEnabled = json.value("auto_reply_enabled", false);
    s.autoReplyContent = optionalTextOf(json, "auto_reply_content");
    const auto change = json.find("interest_change");
    // Without an object under this key, interestChange stays unset, which is how "no change
    // request" is told apart from one with empty fields.
    if (change != json.end() && change->is_object()) {
        CreatorToolState::InterestChange c;
        c.id = integerOf(*change, "id", 0);
        c.status = textOf(*change, "status", QString());
        c.interestIds = textsOf(change->value("interest_ids", Json::array()));
        c.reviewReasonNote = optionalTextOf(*change, "review_reason_note");
        s.interestChange = c;
    }
    return s;
}

// Reads columns by position, so the indexes 0 to 8 must follow the order of kApplicationColumns.
// The caller must already have stepped the statement onto a row.
CreatorApplicationRecord applicationOf(Statement &row)
{
    CreatorApplicationRecord a;
    a.id = row.integer(0);
    a.userId = row.integer(1);
    a.status = row.text(2);
    a.intro = row.text(3);
    // Both id lists are stored as JSON text. Text that does not parse becomes a null Json, which
    // textsOf turns into an empty list.
    a.interestIds = textsOf(tryParseJson(row.text(4).toUtf8()).value_or(Json()));
    a.portfolioAssetIds = textsOf(tryParseJson(row.text(5).toUtf8()).value_or(Json()));
    a.reviewReasonNote = row.optionalText(6);
    a.createdAt = row.integer(7);
    a.version = row.integer(8);
    return a;
}

// Shared by both application queries; a column added or moved here needs the same change in
// applicationOf.
constexpr const char *kApplicationColumns =
    "id, user_id, status, intro, interest_ids, portfolio_asset_ids, review_reason_note, "
    "created_at, version";

} // namespace

CreatorTools::CreatorTools(Database &db)
    : m_db(db)
{
    // Their own tables, so a world made before the creator tools gains them on start.
    m_db.exec(R"sql(
CREATE TABLE IF NOT EXISTS creator_tool_states (
    creator_id INTEGER PRIMARY KEY,
    state TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS creator_applications (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    status TEXT NOT NULL,
    intro TEXT NOT NULL,
    interest_ids TEXT NOT NULL,
    portfolio_asset_ids TEXT NOT NULL,
    review_reason_note TEXT,
    created_at INTEGER NOT NULL,
    version INTEGER NOT NULL
))sql");
}

// A creator with no saved row gets a default state, and so does one whose stored text cannot be
// parsed; reading does not create the row.
CreatorToolState CreatorTools::state(qint64 creatorId) const
{
    auto row = m_db.prepare("SELECT state FROM creator_tool_states WHERE creator_id = ?1");
    row.bindAll(creatorId);
    if (!row.next())
        return {};
    return stateOf(tryParseJson(row.text(0).toUtf8()).value_or(Json::object()));
}

// Inserts the first state and replaces the whole text on later saves. Fields the caller did not
// load first are therefore overwritten with whatever the passed state holds.
void CreatorTools::save(qint64 creatorId, const CreatorToolState &state)
{
    m_db.prepare("INSERT INTO creator_tool_states (creator_id, state) VALUES (?1, ?2) "
                 "ON CONFLICT(creator_id) DO UPDATE SET state = excluded.state")
        .bindAll(creatorId, toQString(stateJson(state).dump()))
        .run();
}

// Updates an existing creator only; an unknown id matches no row and changes nothing. The same
// goes for the cover and links below.
void CreatorTools::setIntro(qint64 creatorId, const QString &intro)
{
    m_db.prepare("UPDATE content_creators SET intro = ?2 WHERE id = ?1")
        .bindAll(creatorId, intro)
        .run();
}

void CreatorTools::setCover(qint64 creatorId, const QString &assetId)
{
    m_db.prepare("UPDATE content_creators SET cover_asset_id = ?2 WHERE id = ?1")
        .bindAll(creatorId, assetId)
        .run();
}

// Writes all three links together, so a caller changing one must pass the current values of the
// other two.
void CreatorTools::setLinks(qint64 creatorId, const QString &xiaohongshu, const QString &weibo,
                            const QString &bilibili)
{
    m_db.prepare("UPDATE content_creators SET xiaohongshu = ?2, weibo = ?3, bilibili = ?4 "
                 "WHERE id = ?1")
        .bindAll(creatorId, xiaohongshu, weibo, bilibili)
        .run();
}

// Newest is judged by the highest id, not by created_at, so two applications filed at the same
// time still have a definite order.
std::optional<CreatorApplicationRecord> CreatorTools::latestApplication(qint64 userId) const
{
    const QByteArray sql = QByteArray("SELECT ") + kApplicationColumns +
                           " FROM creator_applications WHERE user_id = ?1 ORDER BY id DESC LIMIT 1";
    auto row = m_db.prepare(sql.constData());
    row.bindAll(userId);
    if (!row.next())
        return std::nullopt;
    return applicationOf(row);
}

std::optional<CreatorApplicationRecord> CreatorTools::application(qint64 id) const
{
    const QByteArray sql =
        QByteArray("SELECT ") + kApplicationColumns + " FROM creator_applications WHERE id = ?1";
    auto row = m_db.prepare(sql.constData());
    row.bindAll(id);
    if (!row.next())
        return std::nullopt;
    return applicationOf(row);
}

// Status, creation time and version are set here whatever the caller put in them, and the id comes
// from the database. The returned copy carries these values.
CreatorApplicationRecord CreatorTools::file(CreatorApplicationRecord application, qint64 now)
{
    application.status = QStringLiteral("pending");
    application.createdAt = now;
    application.version = 1;
    m_db.prepare("INSERT INTO creator_applications (user_id, status, intro, interest_ids, "
                 "portfolio_asset_ids, review_reason_note, created_at, version) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, NULL, ?6, ?7)")
        .bindAll(application.userId, application.status, application.intro,
                 toQString(textsJson(application.interestIds).dump()),
                 toQString(textsJson(application.portfolioAssetIds).dump()), application.createdAt,
                 application.version)
        .run();
    // Must be read right after the insert, before another insert on the same connection replaces
    // it.
    application.id = m_db.lastInsertId();
    return application;
}

// Overwrites the status and any earlier note without looking at the current status. The version is
// raised inside the SQL, so an application filed at 1 stands at 2 after its first decision.
void CreatorTools::decide(qint64 id, const QString &status, const std::optional<QString> &note)
{
    m_db.prepare("UPDATE creator_applications SET status = ?2, review_reason_note = ?3, "
                 "version = version + 1 WHERE id = ?1")
        .bindAll(id, status, note)
        .run();
}

} // namespace orvat::standin
