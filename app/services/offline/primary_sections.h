#pragma once

#include <QString>
#include <optional>

namespace orvat {

// A main page of the shell: its display-cache section and its tab index.
struct PrimarySection
{
    QString name; // "home", "discover", "groups", "messages", "mine"
    int tabIndex = 0;

    friend bool operator==(const PrimarySection &, const PrimarySection &) = default;
};

// The section of a shell location ("/home" ... "/mine"); deeper pages have none.
std::optional<PrimarySection> primarySectionOf(const QString &location);
// The section of that name.
std::optional<PrimarySection> primarySectionNamed(const QString &name);

} // namespace orvat
