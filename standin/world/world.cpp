/*
 * Opens the SQLite file of the world and completes its contents before the World can be used.
 * openDatabase prepares the folder and, on reset, removes the old file; the constructor then
 * builds the stores over that one database, creates missing tables and seeds them. A new world
 * gets seedWorld, an existing one just the basic parts it still lacks, and both go through the
 * later seeds. Schema and seeds share one transaction, committed at the end.
 */
#include "world.h"

#include "account/account_settings_seed.h"
#include "companion/companion_benefits.h"
#include "companion/companion_calendar.h"
#include "companion/companion_history.h"
#include "companion/companion_ledger.h"
#include "companion/companion_mall.h"
#include "companion/companion_messages.h"
#include "companion/companion_wallet.h"
#include "companion/companion_withdrawals.h"
#include "content/activity_seed.h"
#include "bookmark_group/bookmark_group_seed.h"
#include "community/community_moderation_seed.h"
#include "companion/companion_booking_seed.h"
#include "companion/companion_replacement_seed.h"
#include "content/content_seed.h"
#include "creator/creator_content_seed.h"
#include "content/large_collection_seed.h"
#include "content/large_content_seed.h"
#include "content/search_seed.h"
#include "media/seed_pictures.h"
#include "schema.h"
#include "seed.h"
#include "social/large_seed.h"
#include "social/social_seed.h"

#include <QDir>
#include <QFile>

namespace orvat::standin {

namespace {
std::unique_ptr<Database> openDatabase(const StandinConfig &config)
{
    // QDir takes an empty path as the working directory, so without this check the database would
    // land there.
    if (config.dataDir.isEmpty())
        throw StoreError("no data folder given");
    QDir dir(config.dataDir);
    // mkpath creates missing parents too and succeeds when the folder is already there.
    if (!dir.mkpath(QStringLiteral(".")))
        throw StoreError("cannot create the data folder");
    QFile::setPermissions(dir.absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = World::databasePath(config.dataDir);
    if (config.reset) {
        // SQLite keeps recent writes in the -wal file, with -shm as its index, so neither may be
        // left beside a new database. The exists check is needed because QFile::remove returns
        // false for a file that is not there.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            if (QFile::exists(path + suffix) && !QFile::remove(path + suffix))
                throw StoreError("cannot remove the old stand-in database");
        }
    }
    auto db = Database::open(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return db;
}
} // namespace

QString World::databasePath(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("standin.sqlite"));
}

// m_db is declared before the stores in the class, so it is built before them and destroyed after
// them. The stores are built before ensureSchema runs, so on a new file their constructors find no
// tables.
World::World(const StandinConfig &config, Clock &clock)
    : m_db(openDatabase(config))
    , users(*m_db)
    , interests(*m_db)
    , tokens(*m_db, clock, {config.accessTokenLifetime, config.refreshTokenLifetime})
    , sms(*m_db, clock, {config.testMode, config.smsCodeLifetime, config.smsResendInterval},
          config.console)
    , passwordSetups(*m_db, clock, config.passwordSetupLifetime)
    , media(*m_db, paintSeedRecipe)
    , legalHistory(*m_db)
    , legalUpdates(*m_db)
    , socialEvents(*m_db)
    , c2cGuards(*m_db)
    , conversationPreferences(*m_db)
    , friendships(*m_db)
    , shares(*m_db)
    , webPages(*m_db)
    , feedback(*m_db)
    , social(*m_db)
    , content(*m_db)
    , activities(*m_db)
    , creatorTools(*m_db)
{
    // Tables and seeds are committed together: an exception from a step below leaves the
    // constructor before commit is reached.
    Database::Transaction transaction(*m_db);
    if (ensureSchema(*m_db))
        seedWorld(*this, clock.epochMillis());
    else {
        // An existing world may lack some of these parts, so each store is tested by itself, in
        // the order seedWorld uses.
        if (shares.isEmpty())
            seedSharing(*this, clock.epochMillis());
        if (friendships.isEmpty())
            seedFriendships(*this, clock.epochMillis());
        if (social.groups.isEmpty())
            seedSocialWorld(*this, clock.epochMillis());
        if (content.posts.isEmpty())
            seedContentWorld(*this, clock.epochMillis());
    }
    // From here on the seeds run at every start, for new and existing worlds alike, so a seed
    // called without a check must cope with finding its rows already there.
    seedMutedCommunityMember(*this, clock.epochMillis());
    seedHallCreators(*this, clock.epochMillis());
    seedCommunityCreators(*this, clock.epochMillis());
    if (content.bookmarkGroups.isEmpty())
        seedBookmarkGroups(*this, clock.epochMillis());
    seedCommunityReportTasks(*this, clock.epochMillis());
    seedActivities(*this, clock.epochMillis());
    seedCreatorContentManagement(*this, clock.epochMillis());
    seedSearchWorld(*this);
    seedAccountSettings(*this, config.passwordIterations, clock.epochMillis());
    seedCompanionMarket(*this, clock.epochMillis());
    seedCompanionReplacement(*this, clock.epochMillis());
    seedCompanionBenefits(*this, clock.epochMillis());
    seedCompanionMessages(*this, clock.epochMillis());
    seedCompanionCalendar(*this, clock.epochMillis());
    seedCompanionHistory(*this, clock.epochMillis());
    seedCompanionWallet(*this, clock.epochMillis());
    seedCompanionLedger(*this, clock.epochMillis());
    seedCompanionWithdrawals(*this);
    seedCompanionMall(*this, clock.epochMillis());
    if (config.seedLarge) {
        seedLargeAccount(*this, clock.epochMillis());
        seedLargeContent(*this, clock.epochMillis());
        seedLargeCollections(*this, clock.epochMillis());
    }
    transaction.commit();
}

} // namespace orvat::standin
