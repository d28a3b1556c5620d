/*
 * Builds and drives the sheet body that creates a bookmark group or renames one. The text lives in
 * a text controller passed in from outside; its changes and those of the group controller both run
 * refresh(), which works out the counter, the error and the save button afresh. Saving and leaving
 * are coroutines that hold the widget by QPointer and test it again after waiting, since the sheet
 * can be destroyed meanwhile. Every path that closes the sheet sets m_allowPop before close(), so
 * a requestPop() arriving after that closes without a question.
 */
#include "bookmark_name_editor.h"

#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/input/orvat_text_controller.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/overlay/text_input_bottom_sheet.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/platform/platform_providers.h"
#include "app/core/text/bookmark_group_name.h"
#include "app/models/bookmark_group/bookmark_group_name_error.h"
#include "app/session/session_store.h"
#include "app/stores/bookmark_group/bookmark_group_controller.h"
#include "bookmark_confirmations.h"
#include "bookmark_keyboard_back.h"
#include "bookmark_operation_feedback.h"
#include "framework/async/spawn.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orvat {

namespace {

OrvatLabel *plainLabel(const QString &key, QWidget *parent, int size = 13,
                   const QColor &color = OrvatColors::secondaryText)
{
    auto *label = new OrvatLabel(parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    label->setFont(orvatFont(size));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

} // namespace

BookmarkNameEditor::BookmarkNameEditor(ProviderContainer &container, OrvatTextController *text,
                                       std::optional<BookmarkGroup> group, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_text(text)
    , m_group(std::move(group))
{
    setObjectName(QStringLiteral("bookmark-name-editor"));
    // Remembers the session the sheet was opened in. sameIdentity() compares both values, so a new
    // generation with the same user id also counts as a change.
    const SessionIdentity identity = container.read(sessionIdentityProvider);
    m_identityGeneration = identity.generation;
    m_identityUser = identity.userId;

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(10);

    const QString titleText = creating() ? QStringLiteral("新建分组") : QStringLiteral("修改名称");
    OrvatLabel *title = plainLabel(QStringLiteral("bookmark-name-title"), body, 17, OrvatColors::text);
    // Replaces the font from plainLabel(), which sets a size but no weight.
    title->setFont(orvatFont(17, 700));
    title->setText(titleText);
    title->setAccessibleName(titleText);
    column->addWidget(title);

    m_field =
        new OrvatInputField(orvatInputDecoration(QString(), QStringLiteral("分组名称")), body);
    m_edit = m_field->lineEdit();
    m_edit->setObjectName(QStringLiteral("bookmark-name-field"));
    m_edit->setAccessibleName(QStringLiteral("分组名称"));
    // From here on the name is read from the text controller, not from the line edit.
    text->attach(m_edit);
    // A short window squeezes the notes, never the field.
    m_field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_field->setMinimumHeight(m_field->sizeHint().height());
    column->addWidget(m_field);

    m_counter = plainLabel(QStringLiteral("bookmark-name-counter"), body, 12);
    m_counter->setAlignment(Qt::AlignRight);
    column->addWidget(m_counter);
    m_error = plainLabel(QStringLiteral("bookmark-name-error"), body, 12, OrvatColors::error);
    column->addWidget(m_error);
    OrvatLabel *hint = plainLabel(QStringLiteral("bookmark-name-hint"), body, 12);
    hint->setText(QStringLiteral("最多 20 个用户可见字符，不支持空名称、换行或系统分组名称。"
                                 "名称规则由服务器最终校验。"));
    column->addWidget(hint);

    // Both callbacks are empty: a settled check or retry on the card does not close this sheet,
    // and its retry button depends on the controller state alone.
    m_feedback = new BookmarkOperationFeedback(container, {}, {}, body);
    column->addWidget(m_feedback);

    m_save = new QPushButton(body);
    m_save->setObjectName(QStringLiteral("bookmark-name-save"));
    m_save->setProperty("orvatVariant", QStringLiteral("filled"));
    m_save->setMinimumHeight(44);
    column->addWidget(m_save);
    m_cancel = new QPushButton(QStringLiteral("取消"), body);
    m_cancel->setObjectName(QStringLiteral("bookmark-name-cancel"));
    m_cancel->setAccessibleName(QStringLiteral("取消"));
    m_cancel->setProperty("orvatVariant", QStringLiteral("text"));
    column->addWidget(m_cancel);

    m_keyboardBack = new BookmarkKeyboardBack(
        body, [this] { leave(); },
        [this] {
            // If the reload changes the controller's state, the subscription below runs refresh(),
            // which checks the typed name against the new groups.
            spawn(m_container.read(bookmarkGroupControllerProvider.notifier()).reload(),
                  QStringLiteral("bookmark.name.resume"));
        },
        container.read(appLifecycleProvider), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_keyboardBack);

    connect(m_save, &QPushButton::clicked, this, &BookmarkNameEditor::save);
    connect(m_cancel, &QPushButton::clicked, this, &BookmarkNameEditor::leave);
    // Enter does not go through the save button, so its disabled state has to be checked here.
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (canSave())
            save();
    });
    connect(text, &OrvatTextController::changed, this, &BookmarkNameEditor::refresh);
    // The timer has the editor as its context, so the delayed close is dropped if the editor is
    // destroyed first.
    m_identitySubscription =
        container.listen(sessionIdentityProvider, [this](const SessionIdentity &) {
            // On the next turn, so nothing of the old account is acted on now.
            QTimer::singleShot(0, this, [this] {
                m_allowPop = true;
                close();
            });
        });
    // Covers changes that come without typing, such as busy starting or ending, or another set of
    // groups.
    m_controllerSubscription =
        container.listen(bookmarkGroupControllerProvider,
                         [this](const BookmarkGroupControllerState &) { refresh(); });
    setOverlayDismissRequestHandler(this, [this] { requestPop(); });
    // The save button was created without a text, so the first fill has to happen here.
    refresh();
}

BookmarkNameEditor::~BookmarkNameEditor() = default;

QString BookmarkNameEditor::counterText() const
{
    // The hint gives the limit in user-visible characters, which QString::length() would not
    // count: it returns UTF-16 units, two for a single emoji outside the basic plane.
    return QString::number(bookmarkGroupNameLength(m_text->text())) + QStringLiteral(" / 20");
}

std::optional<QString> BookmarkNameEditor::shownError() const
{
    const QString text = m_text->text();
    if (text.isEmpty())
        return std::nullopt;
    // Before there is a snapshot the name is checked against an empty list, so a clash with an
    // existing group cannot show up yet.
    const auto &snapshot = m_container.read(bookmarkGroupControllerProvider).snapshot;
    const QList<BookmarkGroup> groups = snapshot ? snapshot->groups : QList<BookmarkGroup>();
    // The id of the group being renamed goes along, so the check can tell that group from the
    // others; in create mode it is absent.
    return bookmarkGroupNameError(text, groups,
                                  m_group ? std::optional<QString>(m_group->id) : std::nullopt);
}

// Compares exactly, without trimming. For a group named "Work", typing "Work " makes the draft
// dirty and going back to "Work" makes it clean again; in create mode the reference is the empty
// string.
bool BookmarkNameEditor::dirty() const
{
    return m_text->text() != (m_group ? m_group->name : QString());
}

// Empty text needs its own test because shownError() stays silent for it: clearing the field
// during a rename is dirty and shows no error, yet must not be saved.
bool BookmarkNameEditor::canSave() const
{
    const BookmarkGroupController &controller =
        m_container.read(bookmarkGroupControllerProvider.notifier());
    if (!controller.submissionGateOpen() || !dirty() || m_text->text().isEmpty() || shownError())
        return false;
    // A rename also needs its group to be in the current snapshot, so a group removed meanwhile
    // disables the button.
    return creating() ? controller.canCreate()
                      : controller.snapshot()->group(m_group->id).has_value();
}

void BookmarkNameEditor::refresh()
{
    m_counter->setText(counterText());
    m_counter->setAccessibleName(m_counter->text());
    const std::optional<QString> error = shownError();
    m_error->setText(error.value_or(QString()));
    m_error->setAccessibleName(m_error->text());
    m_error->setVisible(error.has_value());
    // The field itself carries the error as its description, or the counter when there is none, so
    // a screen reader gets it without leaving the field.
    m_edit->setAccessibleDescription(error.value_or(m_counter->text()));
    // This is the controller's flag, not m_saving, so the button also shows the saving text while
    // the controller is busy with an operation started elsewhere.
    const bool busy = m_container.read(bookmarkGroupControllerProvider).busy;
    m_save->setText(busy         ? QStringLiteral("保存中…")
                    : creating() ? QStringLiteral("创建分组")
                                 : QStringLiteral("保存名称"));
    m_save->setAccessibleName(m_save->text());
    m_save->setEnabled(canSave());
}

bool BookmarkNameEditor::sameIdentity() const
{
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    return identity.generation == m_identityGeneration && identity.userId == m_identityUser;
}

// Hides QWidget::close(): within this class close() pops the overlay around the editor.
void BookmarkNameEditor::close()
{
    popOverlay(this);
}

void BookmarkNameEditor::save()
{
    spawn(runSave(QPointer<BookmarkNameEditor>(this)), QStringLiteral("bookmark.name.save"));
}

// Repeats all the tests, because save() can be called without the button. m_saving blocks a second
// save until the first has returned. After a failed save the sheet stays open with the text
// untouched, and the feedback card shows the controller's state.
QCoro::Task<> BookmarkNameEditor::runSave(QPointer<BookmarkNameEditor> self)
{
    if (!self || self->m_saving || !self->sameIdentity() || !self->canSave())
        co_return;
    self->m_saving = true;
    BookmarkGroupController &controller =
        self->m_container.read(bookmarkGroupControllerProvider.notifier());
    // The copy lives in the coroutine frame, so it outlasts the editor if the sheet goes away
    // during the save.
    const QString name = self->m_text->text();
    auto saving =
        self->m_group ? controller.rename(self->m_group->id, name) : controller.create(name);
    const bool saved = co_await std::move(saving);
    if (!self)
        co_return;
    self->m_saving = false;
    // If the identity changed during the save, closing is left to the identity listener.
    if (saved && self->sameIdentity()) {
        self->m_allowPop = true;
        self->close();
    }
}

void BookmarkNameEditor::requestPop()
{
    const bool sent = m_container.read(bookmarkGroupControllerProvider).pending.has_value();
    // A pending operation counts even when the text is unchanged, and a changed text counts even
    // when nothing was sent; either one leads to the question.
    if (m_allowPop || (!dirty() && !sent)) {
        m_allowPop = true;
        close();
        return;
    }
    leave();
}

void BookmarkNameEditor::leave()
{
    spawn(runLeave(QPointer<BookmarkNameEditor>(this)), QStringLiteral("bookmark.name.leave"));
}

QCoro::Task<> BookmarkNameEditor::runLeave(QPointer<BookmarkNameEditor> self)
{
    // Keeps a second Escape or click from opening another question while one is open.
    if (!self || self->m_leaving)
        co_return;
    const bool sent = self->m_container.read(bookmarkGroupControllerProvider).pending.has_value();
    // The same test as in requestPop(), needed again because the cancel button and Escape come
    // straight here.
    if (!self->dirty() && !sent) {
        self->m_allowPop = true;
        self->close();
        co_return;
    }
    self->m_leaving = true;
    auto asking = confirmDiscardBookmarkDraft(self, sent, QStringLiteral("名称"));
    const bool leaving = co_await std::move(asking);
    if (!self)
        co_return;
    // Reset before looking at the answer, so that after choosing to stay the user can be asked
    // again later.
    self->m_leaving = false;
    if (leaving) {
        self->m_allowPop = true;
        self->close();
    }
}

namespace {

QCoro::Task<> showEditorGuarded(QPointer<QWidget> context, ProviderContainer *container,
                                std::optional<BookmarkGroup> group)
{
    try {
        if (!context)
            co_return;
        TextInputSheetOptions options;
        // Starting from the group's own name means that a rename opens clean, with saving disabled
        // until the text differs.
        options.initialText = group ? group->name : QString();
        options.barrierColor = QColor(0, 0, 0, 0);
        // Each goes through the editor's pop rule, which asks before a draft is lost.
        options.dismissOn =
            DismissTriggers(DismissTrigger::BarrierClick) | DismissTrigger::BackAction;
        auto showing = showTextInputBottomSheet(
            context,
            [container, group](QWidget *sheet, OrvatTextController *text) -> QWidget * {
                return new BookmarkNameEditor(*container, text, group, sheet);
            },
            OrvatColors::surface, std::move(options));
        co_await std::move(showing);
    } catch (...) {
        // Nothing a button starts may end the caller.
    }
}

} // namespace

QCoro::Task<> showBookmarkNameEditor(QWidget *context, ProviderContainer &container,
                                     std::optional<BookmarkGroup> group)
{
    // Turns the references into a pointer and a QPointer, so the coroutine can notice that the
    // context is gone.
    return showEditorGuarded(QPointer<QWidget>(context), &container, std::move(group));
}

} // namespace orvat
