/*
 * Supplies the default list refresh, whose asynchronous steps finish at once and whose local step
 * does nothing, so a lifecycle run that uses it walks through its whole sequence without touching
 * a list.
 */
#include "c2c_guard_list_refresh.h"

namespace orvat {

namespace {
QCoro::Task<> done()
{
    co_return;
}

class NoListRefresh final : public C2cGuardListRefresh
{
public:
    QCoro::Task<> awaitFirstConversationLoad() override { return done(); }
    void refreshLocalState() override {}
    QCoro::Task<> synchronizeGuards(bool) override { return done(); }
    QCoro::Task<> synchronizeGroupMemberships() override { return done(); }
    QCoro::Task<> refreshFriends() override { return done(); }
    QCoro::Task<> refreshConversations() override { return done(); }
};
} // namespace

std::shared_ptr<C2cGuardListRefresh> makeC2cGuardListRefresh(Ref &)
{
    return std::make_shared<NoListRefresh>();
}

} // namespace orvat
