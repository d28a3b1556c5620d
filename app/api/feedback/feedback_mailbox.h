#pragma once

#include <QString>

namespace orvat {

// Where users write when they cannot submit in the app (signed out, or an
// account ban): named in the help page's texts and the copy toast.
inline QString feedbackMailbox()
{
    return QStringLiteral("feedback@sorvane.example");
}

} // namespace orvat
