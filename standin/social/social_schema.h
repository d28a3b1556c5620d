#pragma once

namespace orvat::standin {

class Database;

// Creates the tables of the social world (profiles for friend lists, friend
// requests, chat groups with their members, invitations, join applications and
// invite codes, remembered writes, reports, system notices and announcements)
// when they are missing, also in a world made before them.
void ensureSocialSchema(Database &db);

} // namespace orvat::standin
