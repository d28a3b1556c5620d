#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QButtonGroup;
class QPushButton;

namespace orvat {

struct ProfileChoice
{
    QString code;
    QString label;
};

// The body of the profile editor's choice sheet: the title, one row per
// option (the chosen one bold with a check mark; a click chooses, it does
// not close) and "确定", which closes the sheet with the chosen code. The
// rows scroll when there are more than the window holds.
class ProfileChoiceSheet : public QWidget
{
    Q_OBJECT
public:
    ProfileChoiceSheet(const QString &title, const QList<ProfileChoice> &options,
                       const QString &current, QWidget *parent = nullptr);

    QList<QAbstractButton *> rows() const;
    QPushButton *confirmButton() const { return m_confirm; }
    // The chosen code; empty when none is.
    QString selectedCode() const;

private:
    QList<ProfileChoice> m_options;
    QButtonGroup *m_group;
    QPushButton *m_confirm;
};

// "选择性别" and "选择职业": the chosen code, nothing when dismissed.
QCoro::Task<std::optional<QString>> showProfileChoiceSheet(const QWidget *context, QString title,
                                                           QList<ProfileChoice> options,
                                                           QString current);

} // namespace orvat
