#pragma once

#include "app/components/common/text/orvat_label.h"
#include "app/stores/bookmark_group/bookmark_group_order_draft.h"
#include "framework/state/provider_container.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace orvat {

class BookmarkOperationFeedback;
class OrvatPullRefreshArea;
class OrvatSecondaryAppBar;

// "管理分组": the groups in the order the user arranges (by dragging a card's
// handle, its up and down buttons, or Alt+Up/Down), saved as one command;
// renaming and deleting save on their own. A changed order that is not saved
// is guarded: back, Escape and the mouse's back button ask first.
class BookmarkGroupManagementPage : public QWidget
{
    Q_OBJECT
public:
    explicit BookmarkGroupManagementPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~BookmarkGroupManagementPage() override;

    const std::optional<BookmarkGroupOrderDraft> &draft() const { return m_draft; }
    bool editingAllowed() const;
    QLabel *stateLine() const { return m_stateLine; }
    // The page's list: a full pull reads the groups again.
    OrvatPullRefreshArea *pullArea() const { return m_scroll; }
    QPushButton *saveButton() const { return m_save; }
    BookmarkOperationFeedback *feedback() const { return m_feedback; }
    // The cards in draft order.
    QList<QWidget *> cards() const;
    bool allowPop() const { return m_allowPop; }

    void moveGroup(const QString &groupId, int delta);
    // The drag-and-drop rule of the draft.
    void dropGroup(qsizetype from, qsizetype to);
    void save();
    void leave();
    void reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void rename(const QString &groupId);
    void remove(const QString &groupId);
    bool mayPopDirectly() const;
    static QCoro::Task<> runSave(QPointer<BookmarkGroupManagementPage> self);
    static QCoro::Task<> runLeave(QPointer<BookmarkGroupManagementPage> self);
    static QCoro::Task<> runRename(QPointer<BookmarkGroupManagementPage> self, QString groupId);
    static QCoro::Task<> runRemove(QPointer<BookmarkGroupManagementPage> self, QString groupId);
    void leaveNow();

    ProviderContainer &m_container;
    std::optional<BookmarkGroupOrderDraft> m_draft;
    bool m_allowPop = false;
    bool m_leaving = false;
    bool m_renaming = false;
    bool m_removing = false;
    bool m_guardInstalled = false;
    bool m_pendingReorder = false;
    ProviderSubscription m_controllerSubscription;
    ProviderSubscription m_identitySubscription;
    OrvatSecondaryAppBar *m_appBar = nullptr;
    OrvatPullRefreshArea *m_scroll = nullptr;
    OrvatLabel *m_stateLine = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_errorCard = nullptr;
    OrvatLabel *m_errorText = nullptr;
    QPushButton *m_errorRetry = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    BookmarkOperationFeedback *m_feedback = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace orvat
