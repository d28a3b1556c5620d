#pragma once

#include <QString>
#include <QStringView>

namespace orvat {

// The name of a bookmark group, checked and normalised, with the key two
// names are compared by: names that differ only in Unicode form or letter
// case are the same name.
class BookmarkGroupName
{
public:
    // Throws FormatException (app/core/errors/format_exception.h) whose
    // message() is the user-facing text.
    static BookmarkGroupName parse(QStringView text);

    // User-perceived characters after the same check, trimming and
    // normalisation as parse(); 0 for a blank text. Throws like parse() on an
    // invalid scalar.
    static int countGraphemes(QStringView text);

    // The trimmed text in Normalization Form C: what commands send as the name.
    const QString &displayText() const { return m_displayText; }
    // The full case folding of the display text, in Form C again.
    const QString &key() const { return m_key; }

private:
    BookmarkGroupName(QString displayText, QString key);

    QString m_displayText;
    QString m_key;
};

// countGraphemes() of the text, or 0 when it fails: the editor's counter.
int bookmarkGroupNameLength(QStringView text);

} // namespace orvat
