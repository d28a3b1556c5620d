#include "c2c_guard_list_refresh.h"

#include "app/api/im/im_repository_providers.h"
#include "app/session/session_store.h"
#include "c2c_guard_diagnostics.h"

#include <algorithm>

namespace orvat {

namespace {
constexpr int kMaxPages = 100;

class GuardFeedReader final : public C2cGuardListRefresh,
                              public std::enable_shared_from_this<GuardFeedReader>
{
public:
    GuardFeedReader(std::shared_ptr<C2cConversationGuardRepository> repository,
                    std::shared_ptr<C2cGuardDiagnostics> diagnostics)
        : m_repository(std::move(repository))
        , m_diagnostics(std::move(diagnostics))
    {}

    QCoro::Task<> awaitFirstConversationLoad() override { return done(); }
    void refreshLocalState() override {}
    QCoro::Task<> synchronizeGuards(bool) override { return readFeed(shared_from_this()); }
    QCoro::Task<> synchronizeGroupMemberships() override { return done(); }
    QCoro::Task<> refreshFriends() override { return done(); }
    QCoro::Task<> refreshConversations() override { return done(); }

private:
    static QCoro::Task<> done() { co_return; }

    static QCoro::Task<> readFeed(std::shared_ptr<GuardFeedReader> self)
    {
        try {
            for (int page = 0; page < kMaxPages; ++page) {
                const C2cConversationGuardPage result =
                    co_await self->m_repository->fetch(self->m_afterId);
                qint64 last = self->m_afterId;
                for (const C2cConversationGuard &guard : result.guards)
                    last = std::max(last, guard.id);
                const qint64 next = std::max(last, result.nextAfterId.value_or(last));
                // A feed that does not move on would be read for ever.
                if (!result.hasMore || next <= self->m_afterId) {
                    self->m_afterId = next;
                    break;
                }
                self->m_afterId = next;
            }
        } catch (...) {
            self->m_diagnostics->record(C2cGuardDiagnostic::syncFailed);
            throw;
        }
        self->m_diagnostics->record(C2cGuardDiagnostic::syncSucceeded);
    }

    std::shared_ptr<C2cConversationGuardRepository> m_repository;
    std::shared_ptr<C2cGuardDiagnostics> m_diagnostics;
    qint64 m_afterId = 0;
};
} // namespace

std::shared_ptr<C2cGuardListRefresh> makeC2cGuardListRefresh(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    return std::make_shared<GuardFeedReader>(ref.watch(c2cConversationGuardRepositoryProvider),
                                             ref.watch(c2cGuardDiagnosticsProvider));
}

} // namespace orvat
