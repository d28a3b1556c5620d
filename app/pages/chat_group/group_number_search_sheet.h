#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

class GroupDiscoveryRepository;

// The find-by-number sheet: the number typed, the search, the group found
// with how the viewer stands with it. Resolves with the id of the group the
// user opened, or nothing. `current` answers whether the session that opened
// the sheet is still the one signed in; while it is not, nothing is searched
// or chosen.
QCoro::Task<std::optional<qint64>>
showGroupCodeSearchSheet(const QWidget *context, std::function<bool()> current,
                         std::shared_ptr<GroupDiscoveryRepository> repository);

} // namespace orvat
