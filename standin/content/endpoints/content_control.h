#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The control of the content world (served only with --control).
//
//   PUT /control/content/like-projection  {pending: bool}: while pending, like
//       switches of posts and comments answer projection_pending true with the
//       count from before the change, as a service whose counters lag does.
//   GET /control/content/posts/{id}?phone=…  {like_count, liked, bookmarked}: what
//       the service holds of the post, for the account of that phone
//   GET /control/content/communities?name=…&phone=…  {id, member_count, joined}: the
//       same of the community of that name
void addContentControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
