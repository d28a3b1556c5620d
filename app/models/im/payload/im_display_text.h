#pragma once

#include <QString>
#include <QStringView>

namespace orvat {

// Limits of the short texts other clients put into messages (reply previews,
// share cards, capture notices). Lengths count Unicode code points, so a
// cut never splits a character.

qsizetype codePointCount(QStringView text);

// The text unchanged when it has at most `limit` code points; otherwise its
// first limit - 1 code points followed by "…".
QString cutToCodePoints(const QString &text, qsizetype limit);

// C0 and C1 controls and the direction marks, embeddings and isolates that
// could reorder or hide what a name or title says.
bool isHiddenFormatCharacter(char32_t c);

// Every hidden format character removed.
QString withoutHiddenFormatCharacters(const QString &text);
// Every hidden format character turned into a space.
QString hiddenFormatCharactersAsSpaces(const QString &text);

} // namespace orvat
