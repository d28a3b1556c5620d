#pragma once

#include "framework/state/detail/element.h"

#include <QHashFunctions>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace orvat::detail {

template <typename T> struct IsTupleLike : std::false_type
{
};
template <typename... Ts> struct IsTupleLike<std::tuple<Ts...>> : std::true_type
{
};
template <typename A, typename B> struct IsTupleLike<std::pair<A, B>> : std::true_type
{
};

// Hash of a family argument: std::hash for integers and enums, qHash when
// there is one (QString, a qHash(const T &, size_t) next to your struct), else
// std::hash, and tuples and pairs element by element. Numbers never go through
// an unqualified qHash: which overloads that finds depends on what the file
// included first, and one argument type must hash alike in every file.
template <typename A> struct ArgHash
{
    std::size_t operator()(const A &arg) const
    {
        if constexpr (IsTupleLike<A>::value) {
            return std::apply(
                [](const auto &...parts) {
                    std::size_t seed = 0;
                    ((seed ^= ArgHash<std::decay_t<decltype(parts)>>{}(parts) + 0x9e3779b9 +
                              (seed << 6) + (seed >> 2)),
                     ...);
                    return seed;
                },
                arg);
        } else if constexpr (std::is_arithmetic_v<A> || std::is_enum_v<A>) {
            return std::hash<A>{}(arg);
        } else if constexpr (requires { qHash(arg, std::size_t{0}); }) {
            return static_cast<std::size_t>(qHash(arg, std::size_t{0}));
        } else {
            static_assert(
                requires { std::hash<A>{}(arg); },
                "a family argument needs qHash(const A &, size_t) or std::hash<A>");
            return std::hash<A>{}(arg);
        }
    }
};

using ElementFactory = std::function<std::unique_ptr<ElementBase>(ProviderContainer &)>;

class FamilyTableBase
{
public:
    virtual ~FamilyTableBase() = default;
    virtual void forEach(const std::function<void(ElementBase &)> &visit) = 0;
};

// A family's live members and its overrides, in one container.
template <typename Arg> class FamilyTable final : public FamilyTableBase
{
public:
    std::unordered_map<Arg, std::unique_ptr<ElementBase>, ArgHash<Arg>> members;
    std::function<std::unique_ptr<ElementBase>(ProviderContainer &, const Arg &)> familyOverride;
    std::unordered_map<Arg, ElementFactory, ArgHash<Arg>> memberOverrides;

    void forEach(const std::function<void(ElementBase &)> &visit) override
    {
        // Collect first: a visit may dispose members.
        std::vector<ElementBase *> all;
        all.reserve(members.size());
        for (auto &[arg, element] : members)
            all.push_back(element.get());
        for (ElementBase *e : all)
            visit(*e);
    }
};

} // namespace orvat::detail
