#pragma once

#include <QString>
#include <QtGlobal>

namespace orvat::standin {

class World;

// The demo accounts of the social world (besides 13800000001 "星河旅人").
inline const QString kDemoMaplePhone = QStringLiteral("13800000004");  // 林间晚风
inline const QString kDemoMomoPhone = QStringLiteral("13800000005");   // Momo
inline const QString kDemoLetterPhone = QStringLiteral("13800000006"); // 山野来信
inline const QString kDemoShopPhone = QStringLiteral("13800000007");   // 周末探店
inline const QString kDemoQingPhone = QStringLiteral("13800000008");   // 阿青

// The IM group ids of the demo groups.
inline const QString kDemoHikeGroupId = QStringLiteral("@TGS#demo_hike");
inline const QString kDemoCoffeeGroupId = QStringLiteral("@TGS#demo_coffee");
inline const QString kDemoChatGroupId = QStringLiteral("@TGS#demo_chat");
inline const QString kDemoBoardGameGroupId = QStringLiteral("@TGS#demo_boardgame");

// The social world of the demo: five more complete accounts; 13800000001,
// 13800000004, 13800000005 and 13800000006 all friends of each other;
// "周末徒步小分队" (owned by 13800000001, administered by 13800000004, with
// 13800000005 and 13800000006 as members, join by approval) and "城市咖啡地图"
// (owned by 13800000004, administered by 13800000005, 13800000001 a member);
// a server-named group and "桌游夜" that 13800000001 is not in; friend
// requests both ways and in every state; a pending invitation and two join
// applications; system notices and announcements, some unread. Accounts that
// exist already are kept as they are. Part of seedWorld, and added alone to a
// world made before groups.
void seedSocialWorld(World &world, qint64 now);

} // namespace orvat::standin
