#pragma once

#include "app/models/im/im_group_read_members.h"
#include <QWidget>

class QLabel;

namespace orvat {

// One member of the read-members list: the avatar and the shown name, which
// is also the row's accessible name.
class ReadMemberRow : public QWidget
{
    Q_OBJECT
public:
    // `shownName` is the name after friend remarks.
    ReadMemberRow(const ImGroupReadMember &member, const QString &shownName,
                  QWidget *parent = nullptr);

    const QString &userId() const { return m_userId; }
    QString shownName() const;

private:
    QString m_userId;
    QLabel *m_name;
};

} // namespace orvat
