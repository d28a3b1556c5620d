#pragma once

#include "chat_cache_database.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// Where the chat cache of a binding lives: "chat_read_v1/<binding>/
// messages.sqlite" under the application cache folder. A binding that is not
// 64 lower-case hexadecimal characters fails with ChatCacheFormatError
// "Invalid chat cache namespace" before any file is touched.
class ChatCacheFiles
{
public:
    virtual ~ChatCacheFiles() = default;

    // The database of `binding`, sealed with `key` (32 bytes), created when
    // missing and checked when present.
    virtual QCoro::Task<std::shared_ptr<ChatCacheDatabase>> open(QString binding,
                                                                 QByteArray key) = 0;
    // Deletes the binding's folder with everything in it; a missing folder is fine.
    virtual QCoro::Task<> remove(QString binding) = 0;
};

} // namespace orvat
