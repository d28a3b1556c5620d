/*
 * Maps shell locations and section names to main pages through one fixed table that both lookups
 * scan. Matching is exact and case-sensitive, so anything else gives nullopt.
 */
#include "primary_sections.h"

#include <array>

namespace orvat {

namespace {
struct Entry
{
    const char *path;
    const char *section;
    int tab;
};
constexpr std::array<Entry, 5> entries{{
    {"/home", "home", 0},
    {"/discover", "discover", 1},
    {"/groups", "groups", 2},
    {"/messages", "messages", 3},
    {"/mine", "mine", 4},
}};
} // namespace

std::optional<PrimarySection> primarySectionOf(const QString &location)
{
    // A query or fragment does not make another page.
    const QString path = location.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    // For example, "/groups?sort=new#top" has been cut to "/groups" and gives {"groups", 2}, while
    // "/groups/42" matches no row.
    for (const Entry &e : entries) {
        if (path == QLatin1String(e.path))
            return PrimarySection{QString::fromLatin1(e.section), e.tab};
    }
    return std::nullopt;
}

std::optional<PrimarySection> primarySectionNamed(const QString &name)
{
    for (const Entry &e : entries) {
        if (name == QLatin1String(e.section))
            return PrimarySection{name, e.tab};
    }
    return std::nullopt;
}

} // namespace orvat
