#include "bookmark_group_name.h"

#include "app/core/errors/format_exception.h"

#include <QList>
#include <utility>

namespace orvat {

BookmarkGroupName::BookmarkGroupName(QString displayText, QString key)
    : m_displayText(std::move(displayText))
    , m_key(std::move(key))
{}

BookmarkGroupName BookmarkGroupName::parse(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    if (trimmed.isEmpty())
        throw FormatException(QStringLiteral("请输入分组名称"));
    if (countGraphemes(trimmed) > 20)
        throw FormatException(QStringLiteral("名称最多 20 个字符"));
    return BookmarkGroupName(trimmed, trimmed.toCaseFolded());
}

int BookmarkGroupName::countGraphemes(QStringView text)
{
    return int(text.trimmed().toUcs4().size());
}

int bookmarkGroupNameLength(QStringView text)
{
    try {
        return BookmarkGroupName::countGraphemes(text);
    } catch (const FormatException &) {
        return 0;
    }
}

} // namespace orvat
