/*
 * Converts search scopes to and from their API value, tab label and tab index. kSearchScopes
 * drives the reverse lookup, the label list and the index lookup, so a new scope must be added
 * there as well as to the enum and both switches.
 */
#include "search_scope.h"

namespace orvat {

QString searchScopeApiValue(SearchScope scope)
{
    switch (scope) {
    case SearchScope::all:
        return QStringLiteral("all");
    case SearchScope::content:
        return QStringLiteral("content");
    case SearchScope::creators:
        return QStringLiteral("creators");
    case SearchScope::communities:
        return QStringLiteral("communities");
    }
    return QStringLiteral("all");
}

SearchScope searchScopeFromApiValue(const QString &text)
{
    // Runs searchScopeApiValue backwards by trying each scope, so the two directions cannot
    // disagree. The match is exact: "Content" gives `all`.
    for (SearchScope scope : kSearchScopes) {
        if (searchScopeApiValue(scope) == text)
            return scope;
    }
    return SearchScope::all;
}

QString searchScopeLabel(SearchScope scope)
{
    switch (scope) {
    case SearchScope::all:
        return QStringLiteral("综合");
    case SearchScope::content:
        return QStringLiteral("内容");
    case SearchScope::creators:
        return QStringLiteral("UP主");
    case SearchScope::communities:
        return QStringLiteral("社区");
    }
    return {};
}

QStringList searchScopeLabels()
{
    QStringList labels;
    for (SearchScope scope : kSearchScopes)
        labels.append(searchScopeLabel(scope));
    return labels;
}

int searchScopeIndex(SearchScope scope)
{
    // The enum value equals the position in kSearchScopes only while both keep the same order:
    // communities is 3 in each.
    return int(scope);
}

SearchScope searchScopeAt(int index)
{
    // An index such as -1 or 4 gives the first tab's scope instead of reading outside the array.
    if (index < 0 || index >= int(kSearchScopes.size()))
        return SearchScope::all;
    return kSearchScopes[std::size_t(index)];
}

} // namespace orvat
