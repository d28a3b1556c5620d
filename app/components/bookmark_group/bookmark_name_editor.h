#pragma once

#include "app/models/bookmark_group/bookmark_group.h"
#include "framework/state/provider_container.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QPushButton;

namespace orvat {

class BookmarkOperationFeedback;
class OrvatInputField;
class OrvatLabel;
class OrvatTextController;

// The sheet body that names a new group or renames `group`. It checks the
// name on every change against the current groups, saves through the
// controller and closes itself once the save succeeded. Leaving a changed
// name, or a save whose outcome is unsettled, asks first; a change of
// session identity closes it without saving.
class BookmarkNameEditor : public QWidget
{
    Q_OBJECT
public:
    BookmarkNameEditor(ProviderContainer &container, OrvatTextController *text,
                       std::optional<BookmarkGroup> group, QWidget *parent = nullptr);
    ~BookmarkNameEditor() override;

    bool creating() const { return !m_group.has_value(); }
    // The counter under the field: "n / 20".
    QString counterText() const;
    // The error shown under the field; none while the field is empty.
    std::optional<QString> shownError() const;
    bool dirty() const;
    bool canSave() const;
    QLineEdit *field() const { return m_edit; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    BookmarkOperationFeedback *feedback() const { return m_feedback; }
    QWidget *keyboardBack() const { return m_keyboardBack; }
    bool allowPop() const { return m_allowPop; }

    void save();
    // "取消" and Escape.
    void leave();
    // A pop the user asks for (a click outside, the back action, a drag
    // down): closes at once when closing was settled or nothing would be
    // lost, otherwise leave(), which asks.
    void requestPop();

private:
    void refresh();
    bool sameIdentity() const;
    void close();
    static QCoro::Task<> runSave(QPointer<BookmarkNameEditor> self);
    static QCoro::Task<> runLeave(QPointer<BookmarkNameEditor> self);

    ProviderContainer &m_container;
    OrvatTextController *m_text;
    std::optional<BookmarkGroup> m_group;
    qint64 m_identityGeneration = 0;
    std::optional<QString> m_identityUser;
    bool m_allowPop = false;
    bool m_leaving = false;
    bool m_saving = false;
    ProviderSubscription m_identitySubscription;
    ProviderSubscription m_controllerSubscription;
    OrvatInputField *m_field = nullptr;
    QLineEdit *m_edit = nullptr;
    OrvatLabel *m_counter = nullptr;
    OrvatLabel *m_error = nullptr;
    BookmarkOperationFeedback *m_feedback = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    QWidget *m_keyboardBack = nullptr;
};

// Opens the editor in a text-input bottom sheet over `context` (create when
// `group` is absent) and resolves when it has closed; never throws.
QCoro::Task<> showBookmarkNameEditor(QWidget *context, ProviderContainer &container,
                                     std::optional<BookmarkGroup> group);

} // namespace orvat
