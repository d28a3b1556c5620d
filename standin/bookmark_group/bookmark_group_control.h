#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The test control of bookmark group commands (served only with --control
// and --test):
//
//   PUT /control/bookmark-groups/lose-next-answer  {phone, lose: bool}:
//       the account's next command is applied and recorded, but its
//       connection closes without an answer (and so does every resend of
//       that command), as when a network drops a reply. The answer echoes both.
//   PUT /control/bookmark-groups/forget-next-lookup  {phone, forget: bool}:
//       the account's next outcome lookup answers "not_found".
//   PUT /control/bookmark-groups/keep-next-removal  {phone, keep: bool}:
//       the account's next bookmark removal keeps the bookmark and answers
//       `is_bookmarked` true.
void addBookmarkGroupControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin
