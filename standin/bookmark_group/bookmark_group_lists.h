#pragma once

namespace orvat::standin {

struct EndpointContext;
struct RouteContext;
struct Reply;

// GET /me/bookmarks with a "group_id" ("ungrouped" for bookmarks in no
// group): the account's viewable bookmarks of that group, newest first.
Reply bookmarksOfGroup(EndpointContext &context, const RouteContext &route);

} // namespace orvat::standin
