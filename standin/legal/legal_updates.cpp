/*
 * Keeps published updates as JSON text and filters them in memory for a client's release and
 * platform. Publishing only appends a row; the shape of an update is judged when it is read.
 */
#include "legal_updates.h"

#include "world/database.h"

namespace orvat::standin {

namespace {
// A missing key or a value that is no array lists nothing, and elements that are not strings are
// passed over.
bool listed(const OrderedJson &object, const char *key, const std::string &value)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return false;
    for (const OrderedJson &element : *it) {
        if (element.is_string() && element.get_ref<const std::string &>() == value)
            return true;
    }
    return false;
}
} // namespace

LegalUpdates::LegalUpdates(Database &db)
    : m_db(db)
{}

void LegalUpdates::publish(const OrderedJson &update)
{
    m_db.prepare("INSERT INTO legal_updates (body) VALUES (?1)")
        .bind(1, QString::fromUtf8(toJsonBytes(update)))
        .run();
}

QList<OrderedJson> LegalUpdates::forRelease(const QString &clientReleaseId,
                                            const QString &platform) const
{
    QList<OrderedJson> out;
    auto rows = m_db.prepare("SELECT body FROM legal_updates ORDER BY id");
    while (rows.next()) {
        const QByteArray text = rows.text(0).toUtf8();
        // With exceptions turned off, malformed text gives a discarded value, so one bad row is
        // skipped and the rest are still served.
        const auto update = std::make_optional(
            OrderedJson::parse(text.constData(), text.constData() + text.size(), nullptr, false));
        if (update->is_discarded() || !update->is_object())
            continue;
        const auto remote = update->find("remote_update");
        if (remote == update->end() || !remote->is_object())
            continue;
        if (listed(*remote, "client_release_ids", toStdString(clientReleaseId)) &&
            listed(*update, "platforms", toStdString(platform)))
            out.append(*update);
    }
    // The limit applies after filtering. The list runs oldest first, so the front is cut: of 130
    // matches the first 30 go.
    if (out.size() > kMaxListed)
        out = out.mid(out.size() - kMaxListed);
    return out;
}

} // namespace orvat::standin
