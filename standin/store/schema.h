#pragma once

namespace orvat::standin {

class Database;

// Creates the tables of the stand-in's world when they are missing and brings
// an older world up to date, inside the caller's transaction. Returns the
// version the world had: 0 when it was empty (and so wants its whole seed).
int ensureSchema(Database &db);

} // namespace orvat::standin
