#pragma once

#include "framework/json/json.h"
#include "content/content_world.h"

#include <QList>
#include <QString>

namespace orvat::standin {

struct EndpointContext;

// A community as every community list and the community page read it, with
// the viewer's own relation to it (membership, role and rights).
OrderedJson communityJson(const EndpointContext &context, const CommunityRecord &community,
                          qint64 viewerId);

// The cursor page envelope {items, next_cursor, has_more}: the next cursor
// signs `next` for `scope`, so it pages only the list it came from.
OrderedJson cursorPageJson(const EndpointContext &context, OrderedJson items, bool hasMore,
                           const QList<qint64> &next, const QString &scope);

} // namespace orvat::standin
