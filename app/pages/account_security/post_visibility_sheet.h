#pragma once

#include "app/viewmodels/account_security/post_visibility.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QButtonGroup;
class QPushButton;
class QRadioButton;

namespace orvat {

// "谁可以看我的动态": the three choices as radio rows, `current` chosen at
// first, then "取消" and "确定"; "确定" closes the sheet with the choice.
class PostVisibilitySheetContent : public QWidget
{
    Q_OBJECT
public:
    explicit PostVisibilitySheetContent(PostVisibility current, QWidget *parent = nullptr);

    QRadioButton *option(PostVisibility visibility) const;
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *confirmButton() const { return m_confirm; }

private:
    QButtonGroup *m_group;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
};

// Nothing when cancelled or dismissed.
QCoro::Task<std::optional<PostVisibility>> showPostVisibilitySheet(QWidget *context,
                                                                   PostVisibility current);

} // namespace orvat
