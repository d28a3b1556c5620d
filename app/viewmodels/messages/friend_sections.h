#pragma once

#include "app/models/friend/friend_summary.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace orvat {

// One friend as the friends tab lists it.
struct FriendListEntry
{
    FriendSummary person;
    // The remark, else the nickname.
    QString title;
};

struct FriendSection
{
    QString letter; // "A" … "Z" or "#"
    QList<FriendListEntry> entries;
};

// "A" … "Z" then "#": the rail's entries in order.
const QStringList &alphabetRailLetters();

// The first letter of the trimmed sort key when it is A–Z (either case),
// else the same test on the trimmed nickname, else "#".
QString friendSectionLetter(const FriendSummary &person);

// Whether the remark, nickname or sort key (lower-cased, in that order)
// holds `query` (already normalised; empty matches all).
bool friendMatchesQuery(const FriendSummary &person, const QString &remark, const QString &query);

// The friends matching `query`, by letter ("#" last); within a section by
// lower-cased sort key, nickname, then user id. `remarks` is by friend
// remark key.
QList<FriendSection> buildFriendSections(const QList<FriendSummary> &friends,
                                         const QHash<QString, QString> &remarks,
                                         const QString &query);

// Where the list stands, for the rail's active letter.
struct FriendScrollPosition
{
    // Sections in order, with their header's top in content coordinates.
    QList<QPair<QString, int>> headers;
    int value = 0;
    int minimum = 0;
    int maximum = 0;
    // How far below the top a header still counts as at the top: a header
    // scrolled into view by the rail rests a little below it.
    int slack = 0;
};

// One section: it; at the top of the range: the first; at the bottom: the
// last; else the last section whose header is at or above the top (give or
// take the slack). Empty without sections.
QString activeFriendSection(const FriendScrollPosition &position);

// The letter the rail lights: `active` when a section has it, else the
// first present letter.
QString highlightedRailLetter(const QString &active, const QStringList &present);

} // namespace orvat
