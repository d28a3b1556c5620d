#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

// One option of a settings choice sheet; its row carries `key` as its name.
struct CreatorChoiceOption
{
    QString value;
    QString label;
    QString subtitle;
    QString key;
};

// A bottom sheet with `title`, one row per option (the current one chosen at
// first) and "取消" / "确定": the chosen value, or nothing.
QCoro::Task<std::optional<QString>> showCreatorChoiceSheet(QWidget *context, QString title,
                                                           QList<CreatorChoiceOption> options,
                                                           QString current);

struct AutoReplyChoice
{
    bool enabled = false;
    QString content; // trimmed
};

// "自动回复设置": the switch and the reply (at most 200 characters); with the
// switch on an empty reply stays open with "请输入自动回复内容".
QCoro::Task<std::optional<AutoReplyChoice>> showAutoReplySheet(QWidget *context, bool enabled,
                                                               QString content);

struct PendingInterestChip
{
    QString id;
    QString name;
};

// "变更中的标签": the requested interests under review and "我知道了".
QCoro::Task<> showPendingInterestsSheet(QWidget *context, QList<PendingInterestChip> interests);

} // namespace orvat
