#pragma once

#include "app/models/bookmark_group/bookmark_group.h"
#include "framework/state/provider_container.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// Leaves a bookmark page: pops it when its navigator can, else goes to
// `fallback` (replacing the stack). The page's own leave guard is asked.
QCoro::Task<> leaveBookmarkPage(QWidget *context, QString fallback);

// The question before deleting `group` (its count when known). After a yes,
// and only while `context` stays and the session is the same, the
// controller's delete runs and its answer is returned; nothing after a no.
QCoro::Task<std::optional<bool>> deleteBookmarkGroup(QWidget *context, ProviderContainer &container,
                                                     BookmarkGroup group);

// The message of the delete question.
QString bookmarkGroupDeleteMessage(const BookmarkGroup &group);

} // namespace orvat
