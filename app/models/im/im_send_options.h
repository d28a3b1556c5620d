#pragma once

#include "im_mention_entity.h"
#include "im_reply_reference.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace orvat {

struct ImContentShare;

// The extra data of an outgoing text: a reply, a share card and mentions.
struct ImSendOptions
{
    std::optional<ImReplyReference> replyTo;
    std::shared_ptr<const ImContentShare> share;
    QList<ImMentionEntity> mentions;
};

// A picked or dropped media file.
struct ImBinarySource
{
    QString name;
    qint64 size = 0;
    QString path;

    bool hasPath() const { return !path.trimmed().isEmpty(); }

    friend bool operator==(const ImBinarySource &, const ImBinarySource &) = default;
};

} // namespace orvat
