#pragma once

#include "framework/state/provider_container.h"
#include "paged_list_source.h"

#include <map>

namespace orvat {

// Pages that stay in the provider container: one auto-disposing asynchronous
// provider per cursor (usually a member of a FutureProviderFamily). Following
// a page listens to its provider; letting go ends the listening, so the
// provider disposes itself. Someone else may reload a page (invalidate its
// provider); the list sees that like any other change.
template <typename Page, typename Item, typename MemberOf>
class ProviderPagedListSource final : public PagedListSource
{
public:
    using Member = std::invoke_result_t<MemberOf &, const PageCursor &>;

    ProviderPagedListSource(ProviderContainer &container, MemberOf memberOf,
                            PageReader<Page, Item> reader)
        : m_container(container)
        , m_memberOf(std::move(memberOf))
        , m_reader(std::move(reader))
    {}

    void follow(const PageCursor &cursor, std::function<void()> changed) override
    {
        if (m_followed.count(cursor))
            return;
        Followed &followed = m_followed.emplace(cursor, Followed{m_memberOf(cursor)}).first->second;
        followed.subscription = m_container.listen(
            followed.member, [changed](const AsyncValue<Page> &) { changed(); },
            [changed](std::exception_ptr) { changed(); });
    }

    void unfollow(const PageCursor &cursor) override { m_followed.erase(cursor); }

    AsyncValue<PagedListPage> page(const PageCursor &cursor) const override
    {
        const auto it = m_followed.find(cursor);
        if (it == m_followed.end())
            return AsyncValue<PagedListPage>::loading();
        const Followed &followed = it->second;
        const AsyncValue<Page> &state = m_container.read(followed.member);
        AsyncValue<PagedListPage> out;
        if (const Page *value = state.valueOrNull()) {
            if (followed.readFrom.valueOrNull() != value) {
                followed.read = m_reader.read(*value);
                followed.readFrom = state;
            }
            out = AsyncValue<PagedListPage>::data(followed.read);
        }
        if (state.hasError())
            out = AsyncValue<PagedListPage>::error(state.error()).withPreviousValue(out);
        if (state.isLoading() && (out.hasValue() || out.hasError()))
            out = out.reloading();
        return out;
    }

    void reload(const PageCursor &cursor) override
    {
        const auto it = m_followed.find(cursor);
        if (it != m_followed.end())
            m_container.invalidate(it->second.member);
    }

    QCoro::Task<> settled(const PageCursor &cursor) override
    {
        const auto it = m_followed.find(cursor);
        if (it == m_followed.end())
            return awaitLoad({});
        return awaitLoad(m_container.read(it->second.member.future()));
    }

    const std::type_info &itemType() const override { return typeid(Item); }

private:
    struct Followed
    {
        Member member;
        ProviderSubscription subscription;
        // The state last read (holding its page, so the identity stays
        // unique): a page is read once per value.
        mutable AsyncValue<Page> readFrom;
        mutable PagedListPage read;
    };

    static QCoro::Task<> awaitLoad(SharedTask<Page> load)
    {
        if (load.isValid())
            co_await load;
    }

    ProviderContainer &m_container;
    MemberOf m_memberOf;
    PageReader<Page, Item> m_reader;
    std::map<PageCursor, Followed> m_followed;
};

// Pages from the providers `memberOf(cursor)` gives (auto-disposing
// asynchronous providers of `Page`), read by `reader`.
//
//   providerPages(container, [](const PageCursor &cursor) {
//       return friendRequestPageProvider(cursor.value_or(QString()));
//   }, reader);
template <typename MemberOf, typename Page, typename Item>
std::unique_ptr<PagedListSource> providerPages(ProviderContainer &container, MemberOf memberOf,
                                               PageReader<Page, Item> reader)
{
    return std::make_unique<ProviderPagedListSource<Page, Item, MemberOf>>(
        container, std::move(memberOf), std::move(reader));
}

} // namespace orvat
