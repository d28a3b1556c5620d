/*
 * Builds the lettered friend list and works out which letter its side rail lights. Each friend is
 * filtered by the query, given a section letter and a sort key, sorted, and then cut into sections
 * in a single pass. The scroll functions work on header positions alone and keep no state.
 */
#include "friend_sections.h"

#include "app/stores/friend/friend_conversation_remarks.h"

#include <algorithm>

namespace orvat {

namespace {

std::optional<QString> asciiLetter(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QChar first = trimmed.front();
    const char16_t c = first.unicode();
    // Only ASCII letters pass, so text starting with a digit or a Chinese character gives nothing
    // and the caller tries its next source.
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return QString(first.toUpper());
    return std::nullopt;
}

} // namespace

const QStringList &alphabetRailLetters()
{
    static const QStringList letters = [] {
        QStringList all;
        for (char c = 'A'; c <= 'Z'; ++c)
            all.append(QString(QLatin1Char(c)));
        all.append(QStringLiteral("#"));
        return all;
    }();
    return letters;
}

QString friendSectionLetter(const FriendSummary &person)
{
    if (auto letter = asciiLetter(person.nicknameSortKey))
        return *letter;
    if (auto letter = asciiLetter(person.nickname))
        return *letter;
    return QStringLiteral("#");
}

bool friendMatchesQuery(const FriendSummary &person, const QString &remark, const QString &query)
{
    if (query.isEmpty())
        return true;
    // Only the three fields are lower-cased here, so a query holding a capital ASCII letter could
    // never match.
    return remark.toLower().contains(query) || person.nickname.toLower().contains(query) ||
           person.nicknameSortKey.toLower().contains(query);
}

QList<FriendSection> buildFriendSections(const QList<FriendSummary> &friends,
                                         const QHash<QString, QString> &remarks,
                                         const QString &query)
{
    struct Keyed
    {
        QString letter;
        QString sortKey;
        FriendListEntry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(friends.size()));
    for (const FriendSummary &person : friends) {
        // A missing remark and a blank one both end up empty, and the title then falls back to the
        // nickname.
        const QString remark =
            remarks.value(friendRemarkKey(person.imUserId, person.friendUserId)).trimmed();
        if (!friendMatchesQuery(person, remark, query))
            continue;
        const QString title = remark.isEmpty() ? person.nickname.trimmed() : remark;
        // Letter and sort key ignore the remark: a friend with sort key "alice" and remark "Bob"
        // is titled "Bob" but stands under "A".
        keyed.push_back({friendSectionLetter(person), person.nicknameSortKey.trimmed().toLower(),
                         FriendListEntry{person, title}});
    }
    const auto letterRank = [](const QString &letter) {
        // "A" to "Z" rank 0 to 25, so 27 puts "#" last. front() needs a non-empty letter, which
        // friendSectionLetter always gives.
        return letter == QLatin1String("#") ? 27 : int(letter.front().unicode() - u'A');
    };
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
        const int ra = letterRank(a.letter), rb = letterRank(b.letter);
        if (ra != rb)
            return ra < rb;
        if (const int c = a.sortKey.compare(b.sortKey); c != 0)
            return c < 0;
        if (const int c = a.entry.person.nickname.compare(b.entry.person.nickname); c != 0)
            return c < 0;
        // std::sort is not stable, so this last tie-break keeps friends with equal keys and
        // nicknames in the same order on every build.
        return a.entry.person.friendUserId < b.entry.person.friendUserId;
    });
    QList<FriendSection> sections;
    for (Keyed &k : keyed) {
        // Comparing with the last section alone is enough because the sort has put equal letters
        // side by side.
        if (sections.isEmpty() || sections.back().letter != k.letter)
            sections.append(FriendSection{k.letter, {}});
        sections.back().entries.append(std::move(k.entry));
    }
    return sections;
}

QString activeFriendSection(const FriendScrollPosition &position)
{
    const auto &headers = position.headers;
    if (headers.isEmpty())
        return {};
    // Tested before the maximum, so a list too short to scroll, with minimum equal to maximum,
    // reports its first section.
    if (headers.size() == 1 || position.value <= position.minimum)
        return headers.front().first;
    if (position.value >= position.maximum)
        return headers.back().first;
    QString active = headers.front().first;
    for (const auto &[letter, top] : headers) {
        // Headers must run from top to bottom for this stop to be right. With tops 0, 200 and 500,
        // value 190 and slack 12, the limit is 202, so the second section is active.
        if (top > position.value + position.slack)
            break;
        active = letter;
    }
    return active;
}

QString highlightedRailLetter(const QString &active, const QStringList &present)
{
    if (present.contains(active))
        return active;
    return present.isEmpty() ? QString() : present.front();
}

} // namespace orvat
