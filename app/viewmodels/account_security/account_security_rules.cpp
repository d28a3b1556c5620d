/*
 * Holds the decisions behind the account security pages as functions of their arguments, without
 * stored state. For sign-in providers, accountProviderRows sets the flags of each row, tap() turns
 * the flags into an action, and explanation() words that action. For contact discovery, one
 * function gives the row's text and another the dialog that a tap opens.
 */
#include "account_security_rules.h"

#include <QRegularExpression>

namespace orvat {

QString maskAccountPhone(const std::optional<QString> &phone)
{
    const QString trimmed = phone ? phone->trimmed() : QString();
    if (trimmed.isEmpty())
        return QStringLiteral("--");
    if (trimmed.contains(QLatin1Char('*')))
        return trimmed;
    QString digits;
    for (const QChar c : trimmed) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    // Below seven digits the first three and last four would overlap.
    if (digits.size() < 7)
        return trimmed;
    // Drops a country code: "+86 138 1234 5678" has 13 digits, the last 11 are kept and the result
    // is "138****5678".
    if (digits.size() > 11)
        digits = digits.right(11);
    return digits.left(3) + QStringLiteral("****") + digits.right(4);
}

bool isValidNewPassword(const QString &password)
{
    // Characters, not UTF-16 units: an emoji is one.
    const qsizetype length = password.toUcs4().size();
    if (length < 8 || length > 64)
        return false;
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    return password.contains(letter) && password.contains(digit);
}

// The order of the checks matters. A bound provider reported unavailable still explains itself,
// while an unbound one does nothing. A row that is not bindable yet not reported unavailable says
// so even when it is bound.
ProviderTap ProviderRowState::tap() const
{
    if (bound && reportedUnavailable)
        return ProviderTap::ExplainBound;
    if (reportedUnavailable)
        return ProviderTap::Nothing;
    if (!bindable)
        return ProviderTap::ExplainNotBindable;
    if (bound)
        return ProviderTap::ExplainBound;
    return ProviderTap::StartBinding;
}

QString ProviderRowState::explanation() const
{
    // Asks tap() again instead of testing the flags, so the text cannot disagree with the action.
    switch (tap()) {
    case ProviderTap::ExplainBound:
        return label + QStringLiteral("已绑定，暂不支持解绑或换绑");
    case ProviderTap::ExplainNotBindable:
        if (code == QLatin1String("apple"))
            return QStringLiteral("Apple ID 绑定入口暂未开放");
        return QStringLiteral("请在 Android 客户端中管理") + label + QStringLiteral("绑定");
    case ProviderTap::Nothing:
    case ProviderTap::StartBinding:
        break;
    }
    return {};
}

QList<ProviderRowState> accountProviderRows(const QStringList &boundProviders,
                                            const ThirdPartyAuthCapabilities &capabilities,
                                            const std::optional<QStringList> &available)
{
    static const QList<std::pair<QString, QString>> providers{
        {QStringLiteral("weixin"), QStringLiteral("微信")},
        {QStringLiteral("apple"), QStringLiteral("Apple ID")},
        {QStringLiteral("douyin"), QStringLiteral("抖音")},
    };
    const bool appleSupported = capabilities.supports(QStringLiteral("apple"));
    // With no answer yet and Apple sign-in supported, "weixin" and "douyin" count as unavailable,
    // so their unbound rows stay inert until the list arrives.
    const QStringList availableSet = available.value_or(QStringList{QStringLiteral("apple")});
    QList<ProviderRowState> rows;
    for (const auto &[code, label] : providers) {
        ProviderRowState row;
        row.code = code;
        row.label = label;
        row.bound = boundProviders.contains(code);
        const bool manageable = capabilities.canManageAccountBinding(code);
        row.bindable = manageable && (!appleSupported || availableSet.contains(code));
        // Where Apple sign-in is supported, this is the exact opposite of bindable for the other
        // two providers. Where it is not, the flag stays false and an unmanageable provider
        // explains itself instead.
        row.reportedUnavailable = code != QLatin1String("apple") && appleSupported &&
                                  (!manageable || !availableSet.contains(code));
        rows.append(row);
    }
    return rows;
}

QString contactDiscoveryRowText(const AsyncValue<ContactDiscoverySettings> &state)
{
    // An error shows only once loading has stopped, so a retry in progress reads as loading. It
    // also comes before any value still held.
    if (state.hasError() && !state.isLoading())
        return QStringLiteral("重试");
    const ContactDiscoverySettings *settings = state.valueOrNull();
    if (!settings || state.isLoading())
        return QStringLiteral("加载中…");
    if (!settings->noticeAcknowledged)
        return QStringLiteral("待确认");
    return settings->effective() ? QStringLiteral("已开启") : QStringLiteral("已关闭");
}

ContactDiscoveryQuestion contactDiscoveryQuestion(const ContactDiscoverySettings &settings)
{
    // Checked before the preference: until the notice is acknowledged, a preference that is
    // already on must not lead to the dialog for turning it off. Here declining saves an explicit
    // false, whereas cancelling the later dialogs saves nothing.
    if (!settings.noticeAcknowledged) {
        return {
            QStringLiteral("通讯录发现说明"),
            QStringLiteral(
                "默认偏好为允许被找到，但只有你在此明确确认后才会生效。允许后，保存了你手机号的人"
                "可匹配到你的 Sorv 账号。不会向对方返回你的注册手机号。你可随时关闭；暂不允许不"
                "影响搜索和基础聊天。该开关仅控制通讯录匹配，不改变主动输入手机号或 Sorv "
                "号的精确搜索。"),
            QStringLiteral("暂不允许"),
            false,
            QStringLiteral("允许被找到"),
            true};
    }
    if (settings.discoverable) {
        // The values are positional: the one after the cancel label is what cancelling saves, and
        // the last is what confirming saves.
        return {QStringLiteral("关闭通讯录发现？"),
                QStringLiteral(
                    "关闭后，其他人重新匹配通讯录时将无法找到你。已有好友关系不受影响，之前显示的结"
                    "果可能暂时保留；搜索和基础聊天仍可使用。主动输入手机号或 Sorv "
                    "号的精确搜索不受此开关影响。"),
                QStringLiteral("取消"),
                std::nullopt,
                QStringLiteral("关闭"),
                false};
    }
    return {QStringLiteral("开启通讯录发现？"),
            QStringLiteral("开启后，保存了你手机号的人可以通过通讯录匹配找到你的 Sorv "
                           "账号。不会向对方返回你的注册手机号；你可以随时关闭。"),
            QStringLiteral("取消"),
            std::nullopt,
            QStringLiteral("开启"),
            true};
}

} // namespace orvat
