#pragma once

#include "framework/state/provider_container.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvat {

class ChatGroupManagementState;
class InviteCandidateRow;
class OrvatAppBarTextAction;
class OrvatImageSpinner;
class OrvatSecondaryAppBar;

// "群管理": the owner or an administrator picks members and removes them,
// several at a time. While a removal runs the page cannot be left.
class ChatGroupManagementPage : public QWidget
{
    Q_OBJECT
public:
    ChatGroupManagementPage(ProviderContainer &container, qint64 groupId,
                            QWidget *parent = nullptr);
    ~ChatGroupManagementPage() override;

    // Pushes the page over `context`'s window as a plain page; ends when it closes.
    static QCoro::Task<> open(QWidget *context, qint64 groupId);

    ChatGroupManagementState &state() const { return *m_state; }
    OrvatSecondaryAppBar *appBar() const { return m_appBar; }
    QAbstractButton *refreshButton() const;
    QLineEdit *searchField() const { return m_search; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *loadMoreButton() const { return m_loadMore; }
    QList<InviteCandidateRow *> rows() const;
    // The centred text in place of the list or the body; empty when none.
    QString messageText() const;
    QString noticeText() const;

    // Back, Escape: closes the page unless a removal runs.
    void leave();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    ChatGroupManagementState *m_state;
    OrvatSecondaryAppBar *m_appBar = nullptr;
    OrvatAppBarTextAction *m_refresh = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_bodyMessage = nullptr;
    OrvatImageSpinner *m_spinner = nullptr;
    QWidget *m_content = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_minimum = nullptr;
    QLabel *m_notice = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_retry = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QPushButton *m_loadMore = nullptr;
    QWidget *m_bottom = nullptr;
    QPushButton *m_remove = nullptr;
    QHash<qint64, InviteCandidateRow *> m_rows;
    std::vector<ProviderSubscription> m_listeners;
};

} // namespace orvat
