/*
 * Fills an empty settings store with one account's bound sign-in, number change and blocks,
 * creating the other accounts it needs. The account of 13800000001 must exist first, since every
 * setting hangs on its id; without it nothing is written. A created account passes through
 * creation, onboarding and legal history in that order, because the later steps take the new id.
 */
#include "account_settings_seed.h"

#include "account_settings.h"
#include "password_hash.h"
#include "world/seed.h"
#include "world/world.h"

namespace orvat::standin {

namespace {
constexpr qint64 kDay = 24LL * 60 * 60 * 1000;
}

void seedAccountSettings(World &world, int passwordIterations, qint64 now)
{
    AccountSettings settings = accountSettingsOf(world);
    // A store that already holds settings is left alone, so a later start keeps what was changed
    // since.
    if (!settings.isEmpty())
        return;
    const auto star = world.users.byPhone(QStringLiteral("13800000001"));
    if (!star)
        return;
    settings.bindAuthProvider(star->id, QStringLiteral("weixin"));
    settings.recordSorvIdChange(star->id, now - 10 * kDay);

    const char *const names[] = {"广告推销号", "骚扰私信的人", "刷屏的陌生人"};
    for (int i = 0; i < 3; ++i) {
        const QString phone = QString::fromLatin1(kBlockedDemoPhones[i]);
        // An account already holding the phone is blocked as it stands; either way user is set
        // before its id is read below.
        std::optional<UserRecord> user = world.users.byPhone(phone);
        if (!user) {
            const UserRecord created = world.users.create(phone, {}, now - 60 * kDay);
            world.users.completeOnboarding(
                created.id, {QString::fromUtf8(names[i]), {}, {}, {QStringLiteral("101")}});
            seedLegalHistory(world, created.id, now);
            user = world.users.byId(created.id);
        }
        // The first name is blocked three days ago and the last one day ago, which gives the list
        // distinct times to sort by.
        settings.block(star->id, user->id, now - (3 - i) * kDay);
    }

    if (!world.users.byPhone(QString::fromLatin1(kPasswordDemoPhone))) {
        const UserRecord created = world.users.create(
            QString::fromLatin1(kPasswordDemoPhone),
            PasswordHash::make(QStringLiteral("abc12345"), passwordIterations), now - 30 * kDay);
        world.users.completeOnboarding(created.id,
                                       {QStringLiteral("密码演示账号"),
                                        {},
                                        {},
                                        {QStringLiteral("101"), QStringLiteral("201"),
                                         QStringLiteral("303")}});
        seedLegalHistory(world, created.id, now);
    }
}

} // namespace orvat::standin
