#pragma once

#include <QStringList>

namespace orvat::standin {

class World;

// The eight hot keywords of the search entry, in the order they are shown.
QStringList searchHotKeywords();

// Gives a few seeded creators, posts and one community travel texts, so a
// search for "旅行" finds all three kinds. Rewrites the texts it owns only,
// so it can run on every start. The large seed's 1 000 works all read
// "千篇作品之一…", so "千篇" pages through 1 000 posts.
void seedSearchWorld(World &world);

} // namespace orvat::standin
