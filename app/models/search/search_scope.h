#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace orvat {

// What a search looks through; the API value is the name. The order is the
// order of the results page's tabs.
enum class SearchScope { all, content, creators, communities };

inline constexpr std::array<SearchScope, 4> kSearchScopes{
    SearchScope::all, SearchScope::content, SearchScope::creators, SearchScope::communities};

QString searchScopeApiValue(SearchScope scope);
// The scope whose API value is `text` exactly, else `all`.
SearchScope searchScopeFromApiValue(const QString &text);
// "综合", "内容", "UP主", "社区".
QString searchScopeLabel(SearchScope scope);
QStringList searchScopeLabels();
int searchScopeIndex(SearchScope scope);
SearchScope searchScopeAt(int index);

} // namespace orvat
