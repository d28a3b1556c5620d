/*
 * Carries the text messages between the buyer and the service person of an order. Sending goes
 * through companionMessageChannel, which loads the order and turns outsiders away, then checks the
 * text, then asks the machine whether the order still takes messages, and last stores the message
 * through CompanionMessages. That class itself checks neither access nor text, so its callers have
 * to. Pages run backwards by message id, with hasOlder telling whether another one follows. The
 * seeding at the end fills one demo order with a conversation.
 */
#include "companion_messages.h"

#include "world/database.h"
#include "http/json_body.h"
#include "account/user_json.h"
#include "world/world.h"

#include <iterator>
#include <limits>

namespace orvat::standin {

namespace {

// sender_name is copied into each message, so a later change of nickname leaves old messages as
// they were. The index serves page and hasOlder, which both pick one order and a range of ids.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS companion_messages (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    booking_id INTEGER NOT NULL,
    sender_user_id INTEGER NOT NULL,
    sender_name TEXT NOT NULL,
    text TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS companion_messages_by_booking
    ON companion_messages (booking_id, id);
)sql";

constexpr qint64 kMinute = 60LL * 1000;
constexpr int kSeeded = 60;

// Ids go out as decimal strings, so a client that reads JSON numbers as doubles loses no digits.
OrderedJson messageJson(qint64 id, qint64 bookingId, qint64 senderId, const QString &senderName,
                        const QString &text, qint64 at)
{
    OrderedJson m = OrderedJson::object();
    m["id"] = QString::number(id).toStdString();
    m["booking_id"] = QString::number(bookingId).toStdString();
    m["sender_user_id"] = QString::number(senderId).toStdString();
    m["sender_name"] = toStdString(senderName);
    m["text"] = toStdString(text);
    m["created_at"] = isoUtc(at);
    return m;
}

// What the two sides of the demo order talk about, in turn.
const char *const kBuyerLines[] = {
    "你好，我们一家三口，孩子六岁，想重点玩适合小朋友的项目。",
    "入园大概几点合适？我们住在园区附近的酒店。",
    "好的，那我们八点在一号入口的检票口旁边等你。",
    "孩子比较怕黑，七个小矮人矿山车可以玩吗？",
    "午饭想吃得简单一点，有推荐吗？",
    "晚上的烟花想找个人少一点的位置，可以帮忙安排吗？",
    "明白了，谢谢！",
    "如果下雨的话，行程会有调整吗？",
};
// Entry n answers entry n of kBuyerLines. The seeding wraps both lists by the length of the
// buyer's, so this one must not be shorter.
const char *const kProviderLines[] = {
    "你好，我是小周，很高兴为你们服务。我会根据孩子的年龄安排路线，尽量减少排队时间。",
    "建议八点前到入口排队，开园后先去热门项目，上午人相对少一些。",
    "没问题，我会穿蓝色外套，到了会在这里给你发消息。",
    "矿山车有一段比较快，但不算黑，六岁的孩子大多都能玩。可以先看看孩子的状态再决定。",
    "园区里有几家简餐店，中午十一点前去可以避开用餐高峰，我到时带你们过去。",
    "可以的，烟花前一个小时我会带你们去城堡侧面的位置，视野好、人也少一些。",
    "不客气，有问题随时在这里留言。",
    "下雨时会优先安排室内项目，户外游行可能取消，具体以当天园区通知为准。",
};

} // namespace

// The role is tested first, so any other role is refused whatever the status.
bool companionMessagesOpen(const QString &status, CompanionRole role)
{
    if (role != CompanionRole::Buyer && role != CompanionRole::Provider)
        return false;
    static const QStringList open{
        QStringLiteral("CANDIDATE_HELD"),
        QStringLiteral("AWAITING_PAYMENT"),
        QStringLiteral("BOOKED"),
        QStringLiteral("IN_SERVICE"),
        QStringLiteral("AWAITING_COMPLETION"),
    };
    return open.contains(status);
}

CompanionMessages::CompanionMessages(Database &db)
    : m_db(db)
{
    m_db.exec(kSchema);
}

bool CompanionMessages::isEmpty() const
{
    auto row = m_db.prepare("SELECT COUNT(*) FROM companion_messages");
    return !row.next() || row.integer(0) == 0;
}

// Without beforeId the largest 64-bit value stands in, so one query serves the first page and
// later ones. With ids 1 to 60 and a limit of 20, the first page is 60 down to 41, and beforeId 41
// gives 40 down to 21.
QList<OrderedJson> CompanionMessages::page(qint64 bookingId, std::optional<qint64> beforeId,
                                           int limit) const
{
    auto rows = m_db.prepare("SELECT id, sender_user_id, sender_name, text, created_at "
                             "FROM companion_messages WHERE booking_id = ?1 AND id < ?2 "
                             "ORDER BY id DESC LIMIT ?3");
    rows.bindAll(bookingId, beforeId.value_or(std::numeric_limits<qint64>::max()), qint64(limit));
    QList<OrderedJson> page;
    while (rows.next())
        page.append(messageJson(rows.integer(0), bookingId, rows.integer(1), rows.text(2),
                                rows.text(3), rows.integer(4)));
    return page;
}

// Meant for the last id of a page: true for 41 in a channel of 1 to 60, false for 1.
bool CompanionMessages::hasOlder(qint64 bookingId, qint64 id) const
{
    auto row =
        m_db.prepare("SELECT 1 FROM companion_messages WHERE booking_id = ?1 AND id < ?2 LIMIT 1");
    row.bindAll(bookingId, id);
    return row.next();
}

OrderedJson CompanionMessages::add(qint64 bookingId, qint64 senderId, const QString &senderName,
                                   const QString &text, qint64 at)
{
    m_db.prepare("INSERT INTO companion_messages (booking_id, sender_user_id, sender_name, "
                 "text, created_at) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bindAll(bookingId, senderId, senderName, text, at)
        .run();
    // lastInsertId has to be read before anything else is inserted on this connection. The answer
    // is built from the arguments, without reading the row back.
    return messageJson(m_db.lastInsertId(), bookingId, senderId, senderName, text, at);
}

// A missing order and an order of other people give the same 404, so the answer does not reveal
// that the order exists.
Json companionMessageChannel(CompanionMachine &machine, qint64 bookingId, qint64 userId)
{
    const auto booking = machine.market().booking(bookingId);
    if (!booking)
        throw ApiError::notFound(QStringLiteral("预约不存在"));
    const CompanionRole role = machine.roleOf(*booking, userId);
    if (role != CompanionRole::Buyer && role != CompanionRole::Provider)
        throw ApiError::notFound(QStringLiteral("预约不存在"));
    return *booking;
}

OrderedJson sendCompanionMessage(World &world, CompanionMachine &machine, qint64 bookingId,
                                 qint64 userId, const Json &body, qint64 now)
{
    const Json booking = companionMessageChannel(machine, bookingId, userId);
    const Fields fields(body);
    const auto text = body.find("text");
    if (text == body.end() || !text->is_string())
        throw fields.invalid("text");
    // Length counts after trimming and in UTF-16 units, so an emoji outside the basic plane takes
    // two of the 2000.
    const QString trimmed = toQString(text->get<std::string>()).trimmed();
    if (trimmed.isEmpty() || trimmed.size() > CompanionMessages::maxLength)
        throw fields.invalid("text");
    // Checked last, so a bad text gets its 400 even on a closed order.
    if (!machine.allowedActions(booking, machine.roleOf(booking, userId))
             .contains(QStringLiteral("messages")))
        throw companionNotAllowed();
    return CompanionMessages(world.db())
        .add(bookingId, userId, companionSenderName(world, userId), trimmed, now);
}

// The provider card wins wherever it exists, even for a provider who is the buyer of this order.
// An unknown user or one without a nickname gives an empty name.
QString companionSenderName(World &world, qint64 userId)
{
    if (const auto provider = CompanionMarket(world.db()).provider(userId))
        return provider->displayName;
    const auto user = world.users.byId(userId);
    return user ? user->nickname.value_or(QString()) : QString();
}

void seedCompanionMessages(World &world, qint64 now)
{
    CompanionMessages messages(world.db());
    const auto buyer = world.users.byPhone(QStringLiteral("13800000001"));
    if (!messages.isEmpty() || !buyer)
        return;
    // The newest booked catalogue order of the buyer, served by 小周.
    std::optional<Json> chosen;
    // Orders come by rising id and each match replaces the one before, so the highest id wins. The
    // integer test leaves out orders whose provider is null.
    for (const Json &booking : CompanionMarket(world.db()).bookings()) {
        if (booking.value("buyer_user_id", qint64(0)) == buyer->id &&
            booking.value("status", std::string()) == "BOOKED" &&
            booking.value("source_kind", std::string()) == "catalogue" &&
            booking.value("workflow", std::string()) == "scheduled_service_v1" &&
            booking.at("provider_user_id").is_number_integer())
            chosen = booking;
    }
    if (!chosen)
        return;
    const qint64 bookingId = chosen->at("id").get<qint64>();
    const qint64 providerId = chosen->at("provider_user_id").get<qint64>();
    const QString buyerName = companionSenderName(world, buyer->id);
    const QString providerName = companionSenderName(world, providerId);
    // The messages are committed together because a partial set would make isEmpty false and keep
    // a later run from completing it.
    Database::Transaction transaction(world.db());
    constexpr int lines = int(std::size(kBuyerLines));
    for (int i = 0; i < kSeeded; ++i) {
        const bool fromBuyer = i % 2 == 0;
        const int turn = (i / 2) % lines;
        const QString text =
            QString::fromUtf8(fromBuyer ? kBuyerLines[turn] : kProviderLines[turn]);
        // Times rise with the ids, from 420 minutes before now for the first message to 7 minutes
        // before now for the last, so ordering by id is also ordering by time.
        messages.add(bookingId, fromBuyer ? buyer->id : providerId,
                     fromBuyer ? buyerName : providerName, text, now - (kSeeded - i) * 7 * kMinute);
    }
    transaction.commit();
}

} // namespace orvat::standin
