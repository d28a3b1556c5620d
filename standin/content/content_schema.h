#pragma once

namespace orvat::standin {

class Database;

// Creates the tables of the content world (creators, communities with their
// members, topics, posts with their pictures and topics, two-level comments,
// likes, bookmarks, creator follows and the secret content cursors are signed
// with) when they are missing, also in a world made before them.
void ensureContentSchema(Database &db);

} // namespace orvat::standin
