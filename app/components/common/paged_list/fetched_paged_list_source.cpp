/*
 * Keeps one shared slot per followed cursor, holding the page's state, its follower's callback and
 * the running load. Following or reloading starts a load, whose outcome is written to the slot and
 * announced through the callback. Loads and waiters hold the slot weakly, so erasing it from the
 * map is enough to let a page go.
 */
#include "fetched_paged_list_source.h"

#include "framework/async/shared_task.h"

namespace orvat {

struct FetchedPagedListSource::Slot
{
    AsyncValue<PagedListPage> state;
    std::function<void()> changed;
    SharedTask<> load; // ends once its outcome is in `state` (or it was dropped)
    // Raised by each start(). If a reload makes it 2 while load 1 is running, load 1 finds 1 != 2
    // and drops its outcome.
    quint64 generation = 0;
};

namespace {

using Slot = FetchedPagedListSource::Slot;

// Never throws: the outcome goes into the slot's state, unless the slot was
// let go of or a newer load replaced this one.
QCoro::Task<> runLoad(std::weak_ptr<Slot> weak, quint64 generation,
                      QCoro::Task<PagedListPage> request)
{
    std::optional<PagedListPage> page;
    std::exception_ptr error;
    try {
        page.emplace(co_await std::move(request));
    } catch (...) {
        error = std::current_exception();
    }
    // Locked after the await, because the page may have been unfollowed or reloaded meanwhile.
    const std::shared_ptr<Slot> slot = weak.lock();
    if (!slot || slot->generation != generation)
        co_return;
    slot->state = error ? AsyncValue<PagedListPage>::error(error).withPreviousValue(slot->state)
                        : AsyncValue<PagedListPage>::data(std::move(*page));
    // The callback may let go of the slot: keep what it needs alive.
    const std::function<void()> changed = slot->changed;
    if (changed)
        changed();
}

QCoro::Task<> awaitSettled(std::weak_ptr<Slot> weak)
{
    for (;;) {
        std::shared_ptr<Slot> slot = weak.lock();
        if (!slot)
            co_return;
        if (!slot->state.isLoading()) {
            if (slot->state.hasError())
                std::rethrow_exception(slot->state.error());
            co_return;
        }
        const SharedTask<> load = slot->load;
        // Let go before waiting, so that a waiter does not keep an unfollowed page alive.
        slot.reset();
        co_await load; // a replaced load ends too: look again
    }
}

} // namespace

FetchedPagedListSource::FetchedPagedListSource(Load load, const std::type_info &itemType)
    : m_load(std::move(load))
    , m_itemType(itemType)
{}

FetchedPagedListSource::~FetchedPagedListSource() = default;

void FetchedPagedListSource::follow(const PageCursor &cursor, std::function<void()> changed)
{
    auto &slot = m_slots[cursor];
    if (slot) {
        slot->changed = std::move(changed);
        return;
    }
    slot = std::make_shared<Slot>();
    slot->changed = std::move(changed);
    // Passes a copy of the pointer: a load that finishes at once runs the callback inside start(),
    // and an unfollow() there would destroy the map entry that `slot` refers to.
    start(std::shared_ptr<Slot>(slot), cursor);
}

void FetchedPagedListSource::unfollow(const PageCursor &cursor)
{
    m_slots.erase(cursor);
}

AsyncValue<PagedListPage> FetchedPagedListSource::page(const PageCursor &cursor) const
{
    const auto it = m_slots.find(cursor);
    return it == m_slots.end() ? AsyncValue<PagedListPage>::loading() : it->second->state;
}

void FetchedPagedListSource::reload(const PageCursor &cursor)
{
    const auto it = m_slots.find(cursor);
    if (it == m_slots.end())
        return;
    const std::shared_ptr<Slot> slot = it->second;
    start(slot, cursor);
    // Tells the follower that the page is loading again; copied first, since the callback may
    // replace itself through follow().
    const std::function<void()> changed = slot->changed;
    if (changed)
        changed();
}

QCoro::Task<> FetchedPagedListSource::settled(const PageCursor &cursor)
{
    const auto it = m_slots.find(cursor);
    // An unknown cursor gives an empty pointer, so the wait ends at once.
    std::weak_ptr<Slot> slot = it == m_slots.end() ? std::shared_ptr<Slot>() : it->second;
    return awaitSettled(std::move(slot));
}

void FetchedPagedListSource::start(const std::shared_ptr<Slot> &slot, const PageCursor &cursor)
{
    const quint64 generation = ++slot->generation;
    // State and generation are set before the request is made, since a task that completes at once
    // writes its outcome before start() returns.
    slot->state = slot->state.hasValue() || slot->state.hasError() ? slot->state.reloading()
                                                                   : AsyncValue<PagedListPage>();
    QCoro::Task<PagedListPage> request = m_load(cursor);
    slot->load = SharedTask<>(runLoad(slot, generation, std::move(request)));
}

} // namespace orvat
