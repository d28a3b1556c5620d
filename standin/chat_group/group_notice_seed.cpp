/*
 * Fills a group's notice lists with ready-made history: decided applications, two removals and
 * three completed role changes in one call, a run of pending applications in the other. Times are
 * counted back from the `now` passed in, so the history looks equally old whenever the world is
 * seeded. The management changes are records only; adding one gives nobody a role.
 */
#include "group_notice_seed.h"

#include "group_notices.h"
#include "world/world.h"

#include <QList>

namespace orvat::standin {

namespace {
constexpr qint64 kHour = 3600LL * 1000;
constexpr qint64 kDay = 24 * kHour;

// The application is added first because setStatus needs the id that the store gives it.
void decided(World &world, qint64 groupId, qint64 userId, const char *message, const char *status,
             qint64 createdAt, qint64 decidedAt)
{
    const JoinApplication application =
        world.social.joinApplications.add(groupId, userId, QString::fromUtf8(message),
                                          QStringLiteral("self"), std::nullopt, createdAt);
    world.social.joinApplications.setStatus(application.id, QString::fromLatin1(status), decidedAt);
}

// Answers the new change's id, which the caller needs to mark it read. The change is stored as
// "completed", so ManagementChanges::openOf passes over it, and `at` also becomes the time its
// notice shows, since notices read updated_at.
qint64 change(World &world, qint64 groupId, qint64 by, qint64 target, const char *action, qint64 at)
{
    ManagementChange made;
    made.groupId = groupId;
    made.requestedBy = by;
    made.targetUserId = target;
    made.memberVersion = 1;
    made.action = QString::fromLatin1(action);
    made.status = QStringLiteral("completed");
    made.attempts = 1;
    made.createdAt = at;
    made.updatedAt = at;
    return world.social.managementChanges.add(made).id;
}
} // namespace

void seedManagedGroupHistory(World &world, const ManagedGroupHistory &h, qint64 now)
{
    decided(world, h.groupId, h.approvedId, "我也常去爬山", "approved", now - 25 * kDay,
            now - 24 * kDay);
    decided(world, h.groupId, h.secondApprovedId, "", "approved", now - 21 * kDay, now - 20 * kDay);
    decided(world, h.groupId, h.rejectedId, "路过看看", "rejected", now - 9 * kDay, now - 8 * kDay);

    GroupNotices notices(world.db());
    notices.addRemoval(h.groupId, h.leftId, QStringLiteral("主动退出"), now - 10 * kDay);
    notices.addRemoval(h.groupId, h.removedId, QStringLiteral("management"), now - 7 * kDay);

    const qint64 first =
        change(world, h.groupId, h.ownerId, h.administratorId, "admin", now - 25 * kDay + kHour);
    change(world, h.groupId, h.ownerId, h.promotedThenDemotedId, "admin", now - 3 * kDay);
    change(world, h.groupId, h.ownerId, h.promotedThenDemotedId, "member", now - 2 * kDay);
    // The mark is stored only if the owner already is an active owner or administrator of this
    // active group, so group and members must be seeded beforehand. The read time is 23 hours
    // after the first change; the two later changes stay unread for the owner.
    notices.markManagementNoticesRead(h.ownerId, {first}, now - 24 * kDay);
}

void seedPendingApplications(World &world, qint64 groupId, const QList<qint64> &applicantIds,
                             qint64 now)
{
    for (qsizetype i = 0; i < applicantIds.size(); ++i) {
        // Ages shrink by an hour per applicant: with three, they applied 3, 2 and 1 hours before
        // `now`. Indexes 0, 3, 6 and so on carry no message, so both forms appear in the list.
        world.social.joinApplications.add(
            groupId, applicantIds[i],
            i % 3 == 0 ? QString() : QStringLiteral("你好，想加入第 %1 期活动").arg(i + 1),
            QStringLiteral("self"), std::nullopt, now - (applicantIds.size() - i) * kHour);
    }
}

} // namespace orvat::standin
