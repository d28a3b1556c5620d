/*
 * Keeps the latest guard for each peer, with a cut-off time and clean-up progress, and decides
 * from it whether a private chat may be opened and a message let through. A snapshot is loaded by
 * `fromJson`, moved on by `apply` and `mark`, and stored by `toJson`. Both steps return a changed
 * copy, so a step that throws leaves the snapshot it was called on as it was. Legacy peers count
 * as terminated until an applied event names their IM user id. Loading is strict: one record that
 * fails its checks aborts the whole load.
 */
#include "c2c_guard_snapshot.h"

#include "app/core/errors/format_exception.h"
#include "framework/time/iso_date_time.h"

#include <algorithm>

namespace orvat {

namespace {
const QString kInvalidSnapshot = QStringLiteral("Invalid C2C snapshot");
const QString kInvalidBoundary = QStringLiteral("Invalid persisted C2C boundary");

// Converts nothing: the text "2" and the float 2.0 both give no value.
std::optional<qint64> strictInteger(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}
} // namespace

QString c2cCleanupStageName(C2cCleanupStage stage)
{
    switch (stage) {
    case C2cCleanupStage::history:
        return QStringLiteral("history");
    case C2cCleanupStage::conversation:
        return QStringLiteral("conversation");
    case C2cCleanupStage::complete:
        return QStringLiteral("complete");
    case C2cCleanupStage::unsupported:
        return QStringLiteral("unsupported");
    }
    return {};
}

std::optional<C2cCleanupStage> c2cCleanupStageFromName(const QString &name)
{
    // Searching through `c2cCleanupStageName` keeps the spellings in one place. A new stage must
    // be added to this list too, or a stored record carrying it would fail to load.
    for (const C2cCleanupStage stage : {C2cCleanupStage::history, C2cCleanupStage::conversation,
                                        C2cCleanupStage::complete, C2cCleanupStage::unsupported}) {
        if (c2cCleanupStageName(stage) == name)
            return stage;
    }
    return std::nullopt;
}

C2cGuardRecord C2cGuardRecord::fromJson(const Json &object)
{
    if (!object.is_object())
        throw FormatException(kInvalidBoundary);
    const auto event = object.find("event");
    C2cGuardRecord record;
    record.event =
        event == object.end() ? C2cConversationGuard() : C2cConversationGuard::fromJson(*event);
    const auto cutoff = object.find("cutoff");
    std::optional<QDateTime> parsedCutoff;
    if (cutoff != object.end() && cutoff->is_string())
        parsedCutoff = IsoDateTime::parse(toQString(cutoff->get<std::string>()));
    // The two optionals are tested before the last comparison reads them. A cut-off before the
    // event's own `notBefore` is refused because `apply` never produces one; an equal one is fine.
    if (!record.event.isUsable() || !record.event.notBefore || !parsedCutoff ||
        *parsedCutoff < *record.event.notBefore)
        throw FormatException(kInvalidBoundary);
    record.cutoff = *parsedCutoff;

    const auto stage = object.find("stage");
    const std::optional<C2cCleanupStage> parsedStage =
        stage != object.end() && stage->is_string()
            ? c2cCleanupStageFromName(toQString(stage->get<std::string>()))
            : std::nullopt;
    if (!parsedStage)
        throw FormatException(QStringLiteral("Invalid C2C cleanup stage"));
    record.stage = *parsedStage;

    const auto cursor = object.find("cleanup_cursor");
    if (cursor != object.end() && !cursor->is_null())
        record.cleanupCursor = jsonValueText(*cursor);
    return record;
}

OrderedJson C2cGuardRecord::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["event"] = event.toJson();
    json["cutoff"] = toStdString(IsoDateTime::formatUtc(cutoff));
    json["stage"] = toStdString(c2cCleanupStageName(stage));
    json["cleanup_cursor"] =
        cleanupCursor ? OrderedJson(toStdString(*cleanupCursor)) : OrderedJson();
    return json;
}

C2cGuardSnapshot C2cGuardSnapshot::fromJson(const Json &object)
{
    if (!object.is_object())
        throw FormatException(kInvalidSnapshot);
    const std::optional<qint64> version = strictInteger(object, "version");
    const std::optional<qint64> afterId = strictInteger(object, "after_id");
    // A missing version also compares unequal to 2 and is refused. An `after_id` of 0 is valid.
    if (version != 2 || !afterId || *afterId < 0)
        throw FormatException(kInvalidSnapshot);

    C2cGuardSnapshot snapshot;
    snapshot.afterId = *afterId;
    const auto records = object.find("records");
    // A missing or null list loads as empty; any other value that is not an array throws.
    if (records != object.end() && !records->is_null()) {
        if (!records->is_array())
            throw FormatException(kInvalidSnapshot);
        for (const Json &item : *records) {
            C2cGuardRecord record = C2cGuardRecord::fromJson(item);
            // The key comes from the event inside the record, so a second record for the same peer
            // replaces the first.
            snapshot.records.insert(record.event.peerUserId, std::move(record));
        }
    }
    const auto legacy = object.find("legacy_peers");
    if (legacy != object.end() && !legacy->is_null()) {
        if (!legacy->is_array())
            throw FormatException(kInvalidSnapshot);
        for (const Json &peer : *legacy) {
            if (!peer.is_string())
                throw FormatException(kInvalidSnapshot);
            snapshot.legacyPeers.insert(toQString(peer.get<std::string>()));
        }
    }
    return snapshot;
}

OrderedJson C2cGuardSnapshot::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["version"] = 2;
    json["after_id"] = afterId;
    QStringList legacy(legacyPeers.cbegin(), legacyPeers.cend());
    // Equal sets may iterate in different orders, so the ids are sorted to keep the stored text
    // stable.
    legacy.sort();
    OrderedJson legacyJson = OrderedJson::array();
    for (const QString &peer : legacy)
        legacyJson.push_back(toStdString(peer));
    json["legacy_peers"] = legacyJson;
    QList<qint64> peers = records.keys();
    std::sort(peers.begin(), peers.end());
    OrderedJson recordsJson = OrderedJson::array();
    for (const qint64 peer : peers)
        recordsJson.push_back(records.value(peer).toJson());
    json["records"] = recordsJson;
    return json;
}

C2cGuardSnapshot C2cGuardSnapshot::apply(const QList<C2cConversationGuard> &events,
                                         qint64 nextAfterId) const
{
    C2cGuardSnapshot next = *this;
    for (const C2cConversationGuard &event : events) {
        if (!event.isUsable() || !event.notBefore)
            throw FormatException(QStringLiteral("Invalid C2C event"));
        // Points into `next.records`, so it must not be used after the insert below.
        const C2cGuardRecord *existing = next.recordFor(event.peerUserId);
        // The epoch decides first, then the id. With epoch 3 and id 40 stored, epoch 3 with id 39
        // is skipped, while epoch 4 with id 12 is taken. A repeat of the stored event passes.
        if (existing && (event.relationEpoch < existing->event.relationEpoch ||
                         (event.relationEpoch == existing->event.relationEpoch &&
                          event.id < existing->event.id)))
            continue;
        C2cGuardRecord record;
        record.event = event;
        // A peer's cut-off never moves back: with 10:00 stored, an event with `notBefore` 09:00
        // keeps 10:00.
        record.cutoff = existing ? std::max(*event.notBefore, existing->cutoff) : *event.notBefore;
        // Clean-up progress survives only a repeat of the same event with the same IM user and
        // cut-off. Any other change, such as an IM user id filled in later, leaves the new record
        // at its defaults, so clean-up starts again from `history` without a cursor.
        if (existing && existing->event.id == event.id &&
            existing->event.peerImUserId == event.peerImUserId &&
            existing->cutoff == record.cutoff) {
            record.stage = existing->stage;
            record.cleanupCursor = existing->cleanupCursor;
        }
        next.records.insert(event.peerUserId, record);
        // From now on the record decides about this IM user. Were the legacy entry kept, a
        // reopened chat would still count as terminated.
        if (!event.peerImUserId.isEmpty())
            next.legacyPeers.remove(event.peerImUserId);
    }
    // Keeps the feed position from going back when an older `nextAfterId` is passed.
    next.afterId = std::max(nextAfterId, afterId);
    return next;
}

C2cGuardSnapshot C2cGuardSnapshot::mark(qint64 peerUserId, C2cCleanupStage stage,
                                        std::optional<QString> cursor) const
{
    C2cGuardSnapshot next = *this;
    const auto found = next.records.find(peerUserId);
    if (found == next.records.end())
        throw C2cGuardStateError(QStringLiteral("Unknown C2C guard peer"));
    found->stage = stage;
    // Replaces the old cursor on each call, so leaving the argument out clears it.
    found->cleanupCursor = std::move(cursor);
    return next;
}

bool C2cGuardSnapshot::hasUnmapped() const
{
    // Reopened records count too. Nothing tells which chat such a record is about, so a single one
    // makes `canOpen` and `permits` refuse every private chat.
    return std::any_of(records.cbegin(), records.cend(), [](const C2cGuardRecord &record) {
        return record.event.peerImUserId.isEmpty();
    });
}

QSet<QString> C2cGuardSnapshot::terminatedPeers() const
{
    QSet<QString> peers = legacyPeers;
    for (const C2cGuardRecord &record : records) {
        if (record.isTerminated() && !record.event.peerImUserId.isEmpty())
            peers.insert(record.event.peerImUserId);
    }
    return peers;
}

std::optional<QDateTime> C2cGuardSnapshot::cutoffFor(const QString &imUserId) const
{
    std::optional<QDateTime> latest;
    // Records are keyed by user id, not IM user id, and several may name the same IM user, so all
    // are searched.
    for (const C2cGuardRecord &record : records) {
        if (record.event.peerImUserId == imUserId && (!latest || record.cutoff > *latest))
            latest = record.cutoff;
    }
    return latest;
}

bool C2cGuardSnapshot::canOpen(const ImConversationKey &key) const
{
    if (key.kind != ImConversationKind::c2c)
        return true;
    if (hasUnmapped())
        return false;
    return !terminatedPeers().contains(key.targetId);
}

bool C2cGuardSnapshot::permits(const ImConversationKey &key,
                               const std::optional<QDateTime> &time) const
{
    if (key.kind != ImConversationKind::c2c)
        return true;
    if (hasUnmapped() || terminatedPeers().contains(key.targetId))
        return false;
    const std::optional<QDateTime> cutoff = cutoffFor(key.targetId);
    if (!cutoff)
        return true;
    // After a reopening only messages later than the cut-off pass. With a cut-off of 10:00:00, a
    // message at 10:00:00 is refused and one at 10:00:01 passes; a message without a time is
    // refused.
    return time && *time > *cutoff;
}

int C2cGuardSnapshot::pendingCleanupCount() const
{
    // `complete` and `unsupported` leave nothing to do. Records at `history`, `conversation` and
    // `complete` with two legacy peers give 2 + 2 = 4.
    const auto pending = std::count_if(records.cbegin(), records.cend(), [](const auto &record) {
        return record.stage == C2cCleanupStage::history ||
               record.stage == C2cCleanupStage::conversation;
    });
    return int(pending) + int(legacyPeers.size());
}

const C2cGuardRecord *C2cGuardSnapshot::recordFor(qint64 peerUserId) const
{
    const auto found = records.constFind(peerUserId);
    // The pointer holds only until `records` is next changed.
    return found == records.cend() ? nullptr : &*found;
}

} // namespace orvat
