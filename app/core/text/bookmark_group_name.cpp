#include "bookmark_group_name.h"

#include "app/core/errors/format_exception.h"
#include "framework/text/unicode_text.h"

#include <utility>

namespace orvat {

namespace {

constexpr int maxGraphemes = 20;
constexpr std::size_t maxUtf8Bytes = 2048;

[[noreturn]] void fail(const char *message)
{
    throw FormatException(QString::fromUtf8(message));
}

// Steps shared by parse() and countGraphemes(): the scalar check, trimming
// and Form C.
std::u32string trimmedNfc(QStringView text)
{
    const std::optional<std::u32string> codePoints = unicode::toCodePoints(text);
    if (!codePoints)
        fail("名称包含无效字符");
    return unicode::toNfc(unicode::trimWhiteSpace(*codePoints));
}

bool isForbiddenControl(char32_t c)
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

BookmarkGroupName::BookmarkGroupName(QString displayText, QString key)
    : m_displayText(std::move(displayText))
    , m_key(std::move(key))
{}

BookmarkGroupName BookmarkGroupName::parse(QStringView text)
{
    const std::u32string display = trimmedNfc(text);
    if (display.empty())
        fail("请输入分组名称");
    for (const char32_t c : display) {
        if (isForbiddenControl(c))
            fail("名称不能包含控制字符或换行");
    }
    if (unicode::countGraphemeClusters(display) > maxGraphemes)
        fail("名称最多 20 个字符");
    // A display text over the limit fails whatever its key is, so a flood of
    // marks is not folded and normalised a second time.
    if (unicode::utf8Length(display) > maxUtf8Bytes)
        fail("名称组合字符过多，请简化后重试");
    const std::u32string key = unicode::caseFoldNfc(display);
    if (unicode::utf8Length(key) > maxUtf8Bytes)
        fail("名称组合字符过多，请简化后重试");
    // The names of the "all" and "ungrouped" views.
    if (key == U"全部收藏" || key == U"未分组")
        fail("请勿使用系统分组名称");
    return BookmarkGroupName(unicode::fromCodePoints(display), unicode::fromCodePoints(key));
}

int BookmarkGroupName::countGraphemes(QStringView text)
{
    return unicode::countGraphemeClusters(trimmedNfc(text));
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
