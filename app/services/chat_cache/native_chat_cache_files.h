#pragma once

#include "chat_cache_files.h"
#include "chat_message_codec.h"

#include <memory>

namespace orvat {

class ChatCacheWorker;

// The chat cache files on this machine: under `cacheRoot` (the application
// cache folder of the XDG paths), folders readable by the user alone (0700)
// and database files likewise (0600). All file and SQLite work runs on one
// worker thread, shared by every database these files open.
class NativeChatCacheFiles final : public ChatCacheFiles
{
public:
    NativeChatCacheFiles(QString cacheRoot, ChatCacheShareCodec share = {});

    QCoro::Task<std::shared_ptr<ChatCacheDatabase>> open(QString binding, QByteArray key) override;
    QCoro::Task<> remove(QString binding) override;

    // "<cacheRoot>/chat_read_v1/<binding>".
    QString bindingDirectory(const QString &binding) const;

private:
    static QCoro::Task<std::shared_ptr<ChatCacheDatabase>>
    openOn(std::shared_ptr<ChatCacheWorker> worker, QString root, QString directory,
           QString binding, QByteArray key, ChatCacheShareCodec share);
    static QCoro::Task<> removeOn(std::shared_ptr<ChatCacheWorker> worker, QString directory);

    QString m_root;
    ChatCacheShareCodec m_share;
    std::shared_ptr<ChatCacheWorker> m_worker;
};

// The application cache folder of this platform (XDG: $XDG_CACHE_HOME/...).
QString chatCacheRootDirectory();

// The files of this application, under chatCacheRootDirectory().
std::shared_ptr<ChatCacheFiles> createChatCacheFiles(ChatCacheShareCodec share = {});

} // namespace orvat
