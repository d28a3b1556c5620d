#pragma once

#include "paged_list_source.h"

#include <map>

namespace orvat {

// Pages loaded by a function of the cursor and kept by the source itself, for
// screens whose pages live in no provider. A page is fetched once when first
// followed and again on reload; a load that a newer one replaced, or whose page
// was let go of meanwhile, is dropped.
class FetchedPagedListSource final : public PagedListSource
{
public:
    using Load = std::function<QCoro::Task<PagedListPage>(PageCursor)>;

    FetchedPagedListSource(Load load, const std::type_info &itemType);
    ~FetchedPagedListSource() override;

    void follow(const PageCursor &cursor, std::function<void()> changed) override;
    void unfollow(const PageCursor &cursor) override;
    AsyncValue<PagedListPage> page(const PageCursor &cursor) const override;
    void reload(const PageCursor &cursor) override;
    QCoro::Task<> settled(const PageCursor &cursor) override;
    const std::type_info &itemType() const override { return m_itemType; }

    struct Slot;

private:
    void start(const std::shared_ptr<Slot> &slot, const PageCursor &cursor);

    Load m_load;
    const std::type_info &m_itemType;
    std::map<PageCursor, std::shared_ptr<Slot>> m_slots;
};

namespace detail {
template <typename Page, typename Item>
QCoro::Task<PagedListPage> fetchAndRead(std::function<QCoro::Task<Page>(PageCursor)> fetch,
                                        PageReader<Page, Item> reader, PageCursor cursor)
{
    QCoro::Task<Page> request = fetch(std::move(cursor));
    const Page page = co_await std::move(request);
    co_return reader.read(page);
}
} // namespace detail

// Pages from `fetch(cursor)`, read by `reader`. `fetch` returns the task of one
// page; write it as a plain (non-coroutine) lambda that calls a repository, or
// a static coroutine: never a capturing coroutine lambda.
template <typename Fetch, typename Page, typename Item>
std::unique_ptr<PagedListSource> fetchedPages(Fetch fetch, PageReader<Page, Item> reader)
{
    std::function<QCoro::Task<Page>(PageCursor)> erased(std::move(fetch));
    return std::make_unique<FetchedPagedListSource>(
        [erased, reader](PageCursor cursor) {
            return detail::fetchAndRead<Page, Item>(erased, reader, std::move(cursor));
        },
        typeid(Item));
}

} // namespace orvat
