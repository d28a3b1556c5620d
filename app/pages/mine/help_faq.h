#pragma once

#include <QList>
#include <QString>

namespace orvat {

// One of the fixed common questions of the help page.
struct HelpFaqEntry
{
    QString question;
    QString answer;
};

// The five questions, in the order the page lists them.
const QList<HelpFaqEntry> &helpFaqEntries();

// Whether `entry` matches a search: its question or answer holds the trimmed
// `search`, ignoring case; every entry matches an empty search.
bool helpFaqMatches(const HelpFaqEntry &entry, const QString &search);

} // namespace orvat
