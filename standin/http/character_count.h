#pragma once

#include <QString>

namespace orvat::standin {

// What a person counts as characters: an emoji with its modifiers is one,
// as the client counts them.
qsizetype characterCount(const QString &text);

} // namespace orvat::standin
