#pragma once

#include <QString>

namespace orvat {

// One mention inside a message text. Offsets and lengths count UTF-16 code
// units, as QString indexes do.
struct ImMentionEntity
{
    qint64 userId = 0;
    QString imUserId;
    QString name; // shown after the at sign
    qsizetype offset = 0;
    qsizetype length = 0;

    ImMentionEntity shifted(qsizetype delta) const
    {
        ImMentionEntity moved = *this;
        moved.offset += delta;
        return moved;
    }

    friend bool operator==(const ImMentionEntity &, const ImMentionEntity &) = default;
};

} // namespace orvat
