#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// The small rules of the profile editor's form, without widgets.

inline constexpr int kProfileNicknameMaxGraphemes = 20;
inline constexpr int kProfileBioMaxGraphemes = 240;
inline constexpr int kProfileAvatarQuality = 88;
inline constexpr int kProfileEarliestBirthYear = 1900;

struct ProfileGenderOption
{
    QString code;
    QString label;
};

// The row's label: "男", "女", and "不公开" for anything else.
QString profileGenderLabel(const QString &code);
// The sheet's options in their order: male, female, unknown ("保密").
QList<ProfileGenderOption> profileGenderOptions();

// "yyyy-MM-dd", zero-padded.
QString profileDateValue(QDate date);
// The profile's birthday text as a date; nothing when it does not parse. A
// time after the date is ignored.
std::optional<QDate> parseProfileBirthday(const std::optional<QString> &text);
QDate clampProfileDate(QDate date, QDate min, QDate max);
// Where the birthday sheet opens without a birthday: the same day and month
// 20 years before `today` (29 February becomes the 28th in a common year).
QDate defaultProfileBirthday(QDate today);

// The picker's type when it declares one, else the name's (".png", ".webp",
// anything else JPEG).
QString profileAvatarMimeType(const QString &declared, const QString &name);
// The picked name trimmed, else "avatar" with the type's extension.
QString profileAvatarFileName(const QString &pickedName, const QString &mimeType);

} // namespace orvat
