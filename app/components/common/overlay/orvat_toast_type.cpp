/*
 * Sorts a message into a toast type by looking for fixed Chinese words in it, and gives each type
 * its mark colour.
 */
#include "orvat_toast_type.h"

#include <QStringList>

namespace orvat {

namespace {

// Matches anywhere in the message and not by whole words, so a short entry also hits inside longer
// phrases.
bool containsAny(const QString &message, const QStringList &words)
{
    for (const QString &word : words) {
        if (message.contains(word))
            return true;
    }
    return false;
}

} // namespace

OrvatToastType inferOrvatToastType(const QString &message)
{
    static const QStringList errorWords = {
        QStringLiteral("失败"),   QStringLiteral("错误"),   QStringLiteral("异常"),
        QStringLiteral("无法"),   QStringLiteral("未成功"), QStringLiteral("不可用"),
        QStringLiteral("已失效"), QStringLiteral("已注销"),
    };
    static const QStringList successWords = {
        QStringLiteral("成功"),   QStringLiteral("已发送"), QStringLiteral("已提交"),
        QStringLiteral("已更新"), QStringLiteral("已保存"), QStringLiteral("已复制"),
        QStringLiteral("已添加"), QStringLiteral("已加入"), QStringLiteral("已同意"),
        QStringLiteral("已拒绝"), QStringLiteral("已撤回"), QStringLiteral("已取消"),
        QStringLiteral("已标记"), QStringLiteral("已移除"), QStringLiteral("已删除"),
        QStringLiteral("已清空"), QStringLiteral("已创建"), QStringLiteral("可以进入"),
    };
    // Must come before the success test: "无法保存，已取消" holds the success word "已取消" too, yet "无法"
    // makes it an error.
    if (containsAny(message, errorWords))
        return OrvatToastType::Error;
    if (containsAny(message, successWords))
        return OrvatToastType::Success;
    // An empty message ends here as well. Loading is never inferred, so a caller has to pass it.
    return OrvatToastType::Warning;
}

QColor orvatToastColor(OrvatToastType type)
{
    switch (type) {
    case OrvatToastType::Success:
        return QColor(0x4A, 0x7C, 0x59);
    case OrvatToastType::Error:
        return QColor(0xDB, 0x26, 0x26);
    case OrvatToastType::Warning:
        return QColor(0xD9, 0x77, 0x06);
    // Leaves the switch for the grey below, which also serves a value outside the enum.
    case OrvatToastType::Loading:
        break;
    }
    return QColor(0x6C, 0x72, 0x6E);
}

} // namespace orvat
