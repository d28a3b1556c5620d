#pragma once

#include "app/services/chat_cache/chat_cache_files.h"
#include "framework/async/virtual_clock.h"

#include <QStringList>
#include <memory>

namespace orvat::test {

// Real chat cache files with failures and hangs injected on request.
class ScriptedChatCacheFiles final : public ChatCacheFiles
{
public:
    ScriptedChatCacheFiles(std::shared_ptr<ChatCacheFiles> inner, VirtualClock &clock);

    QCoro::Task<std::shared_ptr<ChatCacheDatabase>> open(QString binding, QByteArray key) override;
    QCoro::Task<> remove(QString binding) override;

    // The next `n` removals fail.
    int failingRemovals = 0;
    // Puts of the opened databases fail.
    bool failPuts = false;
    // Reads of the opened databases wait an hour of virtual time.
    bool hangReads = false;

    int opens = 0;
    QStringList removed;

private:
    std::shared_ptr<ChatCacheFiles> m_inner;
    VirtualClock &m_clock;
};

} // namespace orvat::test
