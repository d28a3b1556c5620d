/*
 * Supplies the fixed hot keywords and rewrites a few seeded texts, all in one transaction, so that
 * they mention "旅行". Each update looks for the exact old text, so a second run finds nothing left
 * to change, and a text that was edited since stays as it is.
 */
#include "search_seed.h"

#include "world/database.h"
#include "world/world.h"

namespace orvat::standin {

QStringList searchHotKeywords()
{
    return {QStringLiteral("旅行"), QStringLiteral("露营"), QStringLiteral("咖啡"),
            QStringLiteral("徒步"), QStringLiteral("桌游"), QStringLiteral("烘焙"),
            QStringLiteral("骑行"), QStringLiteral("看展")};
}

void seedSearchWorld(World &world)
{
    Database &db = world.db();
    Database::Transaction transaction(db);
    // The hall creators of this intro become travel creators.
    db.prepare("UPDATE content_creators SET intro = ?1 WHERE intro = ?2")
        .bindAll(QStringLiteral("记录每一次旅行，也分享路上的小事。"),
                 QStringLiteral("记录每一次出发，也分享路上的小事。"))
        .run();
    db.prepare("UPDATE content_posts SET content = ?1 WHERE content = ?2")
        .bindAll(QStringLiteral("有树荫、有溪流，晚上能看到星星。适合周末的短途旅行。"),
                 QStringLiteral("有树荫、有溪流，晚上能看到星星。"))
        .run();
    // Matches the name as well as the old description, so another community with the same
    // description keeps its text.
    db.prepare("UPDATE content_communities SET description = ?1 WHERE name = ?2 AND "
               "description = ?3")
        .bindAll(QStringLiteral("每周三晚上环湖，周末也约骑行旅行。"), QStringLiteral("夜骑小队"),
                 QStringLiteral("每周三晚上环湖。"))
        .run();
    transaction.commit();
}

} // namespace orvat::standin
