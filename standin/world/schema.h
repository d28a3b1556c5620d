#pragma once

namespace orvat::standin {

class Database;

// Creates the tables of the stand-in's world when they are missing, inside the
// caller's transaction. Returns true when the world was empty (and so wants
// its seed).
bool ensureSchema(Database &db);

} // namespace orvat::standin
