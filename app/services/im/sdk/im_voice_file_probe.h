#pragma once

#include <QString>

namespace orvat {

// What a downloaded voice file holds, read from its first bytes: the
// extension that suits its audio container, or "audio" when none is known.
QString voiceFileExtension(const QString &path);

// A regular file of ours whose content is a known audio container.
bool isUsableVoiceFile(const QString &path);

} // namespace orvat
