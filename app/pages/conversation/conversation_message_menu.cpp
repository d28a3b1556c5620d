/*
 * Turns requests from the chat timeline into menus, dialogs and calls on the page state. A press
 * on a bubble or link asks the state which entries apply, shows them as an icon grid, and sends
 * the chosen entry's id to run, which calls the state or one of the page's callbacks. A file
 * bubble goes through a dialog first, and its choice ends in openFile or the same run. The page,
 * state and timeline are held by QPointer and not owned, so the code that uses them later checks
 * them first.
 */
#include "conversation_message_menu.h"

#include "app/components/common/detail/glyph_grid.h"
#include "app/components/common/detail/painted_icon.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/conversation/actions/conversation_message_action_overlay.h"
#include "app/components/conversation/timeline/conversation_message_timeline.h"
#include "app/components/conversation/timeline/conversation_timeline_model.h"
#include "app/constants/orvat_colors.h"
#include "app/viewmodels/conversation/conversation_page_state.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace orvat {

namespace {

// The dialog hands its result back as std::any; fileDialogFlow casts it to this type to tell which
// button was pressed.
enum class FileChoice { open, save };

// Line glyphs on the kit's 24-unit grid.
QPainterPath glyphPath(const QString &name)
{
    // An unmatched name does not give an empty path: it falls through to the two rings at the end,
    // so a new entry icon needs its own branch here.
    QPainterPath p;
    if (name == QLatin1String("copy")) {
        // The front sheet is a full outline from 8 to 20. The back sheet has just its top and left
        // edges, so no line runs through the front one.
        p.addRoundedRect(QRectF(8, 8, 12, 12), 2, 2);
        p.moveTo(16, 5);
        p.lineTo(6, 5);
        p.quadTo(4, 5, 4, 7);
        p.lineTo(4, 16);
    } else if (name == QLatin1String("reply")) {
        p.moveTo(10, 6);
        p.lineTo(4, 12);
        p.lineTo(10, 18);
        p.moveTo(4, 12);
        p.lineTo(14, 12);
        p.quadTo(20, 12, 20, 18);
    } else if (name == QLatin1String("undo") || name == QLatin1String("retry")) {
        // Undo and retry share this arrow, so their labels must tell them apart.
        p.moveTo(5, 9);
        p.lineTo(15, 9);
        p.quadTo(20, 9, 20, 14);
        p.quadTo(20, 19, 15, 19);
        p.lineTo(9, 19);
        p.moveTo(9, 5);
        p.lineTo(5, 9);
        p.lineTo(9, 13);
    } else if (name == QLatin1String("delete")) {
        p.moveTo(4, 7);
        p.lineTo(20, 7);
        p.moveTo(9, 7);
        p.lineTo(9, 4);
        p.lineTo(15, 4);
        p.lineTo(15, 7);
        p.moveTo(6, 7);
        p.lineTo(7, 20);
        p.lineTo(17, 20);
        p.lineTo(18, 7);
    } else if (name == QLatin1String("download")) {
        p.moveTo(12, 4);
        p.lineTo(12, 15);
        p.moveTo(7, 10);
        p.lineTo(12, 15);
        p.lineTo(17, 10);
        p.moveTo(5, 19);
        p.lineTo(19, 19);
    } else if (name == QLatin1String("flag")) {
        p.moveTo(6, 21);
        p.lineTo(6, 4);
        p.lineTo(18, 4);
        p.lineTo(15, 8.5);
        p.lineTo(18, 13);
        p.lineTo(6, 13);
    } else if (name == QLatin1String("people")) {
        // The second person is drawn as two open curves at the right, as if half hidden behind the
        // first.
        p.addEllipse(QPointF(9, 8), 3.5, 3.5);
        p.moveTo(3, 19);
        p.quadTo(3, 14, 9, 14);
        p.quadTo(15, 14, 15, 19);
        p.moveTo(16, 5);
        p.quadTo(19, 6, 18.5, 9.5);
        p.moveTo(18, 14);
        p.quadTo(21, 15, 21, 19);
    } else if (name == QLatin1String("pin")) {
        p.moveTo(9, 4);
        p.lineTo(15, 4);
        p.moveTo(10, 4);
        p.lineTo(10, 10);
        p.lineTo(7, 14);
        p.lineTo(17, 14);
        p.lineTo(14, 10);
        p.lineTo(14, 4);
        p.moveTo(12, 14);
        p.lineTo(12, 20);
    } else {
        // Links: two joined rings.
        p.addRoundedRect(QRectF(3, 9, 10, 6), 3, 3);
        // The first ring spans x 3 to 13 and this one 11 to 21, so they overlap by two units and
        // read as a chain.
        p.addRoundedRect(QRectF(11, 9, 10, 6), 3, 3);
        if (name == QLatin1String("open-link")) {
            p.moveTo(15, 4);
            p.lineTo(20, 4);
            p.lineTo(20, 7);
        }
    }
    return p;
}

// The lambda keeps its own copy of the name, so painting does not depend on the caller's string.
QIcon actionIcon(const QString &name)
{
    return paintedIcon(
        [name](QPainter &painter, const QRectF &box, const QColor &color) {
            const GlyphGrid grid(painter, box, color, 1.8);
            painter.drawPath(glyphPath(name));
        },
        OrvatColors::text);
}

// Waits for the file dialog and acts on its result. Everything it needs after the wait is held by
// value or by QPointer, because the page may close meanwhile.
QCoro::Task<> fileDialogFlow(QPointer<ConversationMessageMenu> menu, QPointer<QWidget> page,
                             OrvatAlertDialog *dialog, ImMessagePtr message,
                             std::function<void()> closed)
{
    auto showing = showOrvatDialog(page, dialog);
    const std::any chosen = co_await std::move(showing);
    // Runs before any early return, so the one-at-a-time flag is released however the dialog
    // ended.
    closed();
    if (!menu || !page || !page->isVisible() || !chosen.has_value())
        co_return;
    // The pointer form of any_cast gives null for another type instead of throwing, so an
    // unexpected result simply ends the flow.
    const auto *choice = std::any_cast<FileChoice>(&chosen);
    if (!choice)
        co_return;
    if (*choice == FileChoice::open)
        menu->openFile(message);
    else
        menu->run(ConversationMessageActionId::saveFile, message, std::nullopt);
}

QCoro::Task<> pushAndForget(QPointer<QWidget> page, QString path)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    auto pushing = router->push(path);
    co_await std::move(pushing);
}

} // namespace

// A size of 1536 bytes reads "1.5 KB", and 0 reads "0.0 KB". Trimming just tests for a blank name;
// a name with other characters is shown as it stands, spaces included.
QString fileDetailsText(const ImFileContent &file)
{
    const QString name = file.name.trimmed().isEmpty() ? QStringLiteral("附件") : file.name;
    return name + QLatin1Char('\n') + QString::number(double(file.size) / 1024.0, 'f', 1) +
           QStringLiteral(" KB");
}

// Joins the signals in both directions: timeline requests go to this object or straight to the
// state, and the state's answers go back to the timeline, the overlay and pushRoute. The overlay
// controller is a child of this object and goes with it.
ConversationMessageMenu::ConversationMessageMenu(QWidget *page, ConversationPageState *state,
                                                 ConversationMessageTimeline *timeline)
    : QObject(page)
    , m_page(page)
    , m_state(state)
    , m_timeline(timeline)
    , m_overlay(new ConversationMessageActionOverlayController(this))
{
    connect(timeline, &ConversationMessageTimeline::messageActionsRequested, this,
            [this](const ImMessagePtr &message, const QRect &bubble) {
                showMessageActions(message, bubble);
            });
    connect(timeline, &ConversationMessageTimeline::linkMenuRequested, this,
            &ConversationMessageMenu::showLinkMenu);
    connect(timeline, &ConversationMessageTimeline::locateReplyRequested, state,
            &ConversationPageState::locateReply);
    connect(timeline, &ConversationMessageTimeline::openFileRequested, this,
            &ConversationMessageMenu::showFileDetails);
    connect(timeline, &ConversationMessageTimeline::saveFileRequested, this,
            [this](const ImMessagePtr &message) {
                run(ConversationMessageActionId::saveFile, message, std::nullopt);
            });
    connect(timeline, &ConversationMessageTimeline::profileRequested, this,
            [this](const ImMessagePtr &message) {
                if (m_state)
                    spawn(m_state->openMessageProfile(message),
                          QStringLiteral("conversation.profile"));
            });
    // The return path of locateReply and similar calls: the state works out the row, and the
    // timeline scrolls to it.
    connect(state, &ConversationPageState::revealRow, timeline,
            &ConversationMessageTimeline::scrollRowIntoView);
    connect(state, &ConversationPageState::actionMenuClosed, m_overlay,
            &ConversationMessageActionOverlayController::dismiss);
    connect(state, &ConversationPageState::routeRequested, this,
            &ConversationMessageMenu::pushRoute);
}

ConversationMessageMenu::~ConversationMessageMenu() = default;

void ConversationMessageMenu::showMessageActions(const ImMessagePtr &message, const QRect &anchor,
                                                 std::optional<QUrl> link)
{
    if (!m_state || !message)
        return;
    // The state alone decides which entries exist, in which order and with which label; this
    // method just adds icons and callbacks.
    const QList<ConversationMenuEntry> entries = m_state->messageActions(message, link);
    QList<ConversationMessageAction> actions;
    for (const ConversationMenuEntry &entry : entries) {
        QPointer<ConversationMessageMenu> self = this;
        // Each callback copies the id, message and link, so a choice applies to the message that
        // was pressed even if the list changes while the grid is open. The weak pointer covers a
        // menu destroyed before the tap.
        const ConversationMessageActionId id = entry.id;
        actions.append({actionIcon(entry.icon), entry.label, [self, id, message, link] {
                            if (self)
                                self->run(id, message, link);
                        }});
    }
    // An empty list only closes a grid that is open.
    m_overlay->show(m_page, anchor, std::move(actions));
}

// The link signal brings an address and a point but no message, so the row under the point is
// looked up to find the message and its bubble.
void ConversationMessageMenu::showLinkMenu(const QUrl &url, const QPoint &globalPosition)
{
    if (!m_timeline || !m_state)
        return;
    const QPoint local = m_timeline->viewport()->mapFromGlobal(globalPosition);
    const int row = m_timeline->indexAt(local).row();
    // indexAt gives row -1 where there is no item, for instance in a gap between messages.
    if (row < 0 || row >= m_timeline->count())
        return;
    const ImMessagePtr message = m_timeline->timelineModel()->messageAt(row);
    // The bubble is in viewport coordinates while the grid wants global ones. With the viewport at
    // (100, 200) on screen, a bubble at (10, 30) is anchored at (110, 230) with its size
    // unchanged.
    const QRect bubble = m_timeline->bubbleRect(row);
    showMessageActions(
        message, QRect(m_timeline->viewport()->mapToGlobal(bubble.topLeft()), bubble.size()), url);
}

// Carries out one action, from the grid or the file dialog alike. Coroutines of the state are
// spawned, plain calls are made directly, and entries that belong to other parts of the page go
// through the public callbacks.
void ConversationMessageMenu::run(ConversationMessageActionId action, const ImMessagePtr &message,
                                  const std::optional<QUrl> &link)
{
    ConversationPageState *state = m_state;
    if (!state || !message)
        return;
    using Id = ConversationMessageActionId;
    switch (action) {
    case Id::openLink:
        // Both are needed: the link is empty when the menu was opened on the bubble, and the
        // callback may not be set.
        if (link && openLink)
            openLink(*link);
        break;
    case Id::copyLink:
        if (link && copyLink)
            copyLink(*link);
        break;
    case Id::copy:
        state->copyMessage(message);
        break;
    case Id::readMembers:
        if (showReadMembers)
            showReadMembers(message);
        break;
    case Id::recall:
        spawn(state->revokeMessage(message), QStringLiteral("conversation.recall"));
        break;
    case Id::deleteLocally:
        spawn(state->deleteMessage(message), QStringLiteral("conversation.delete"));
        break;
    case Id::reply:
        state->replyToMessage(message);
        break;
    // Files and images share saveAttachment and differ just in the last argument, true for an
    // image.
    case Id::saveFile:
        spawn(state->saveAttachment(message, false), QStringLiteral("conversation.save"));
        break;
    case Id::saveImage:
        spawn(state->saveAttachment(message, true), QStringLiteral("conversation.save"));
        break;
    case Id::report:
        if (reportMessage)
            reportMessage(message);
        break;
    // Both ids call the same toggle, so the direction comes from the state and not from the id
    // that was tapped.
    case Id::pin:
    case Id::unpin:
        spawn(state->toggleMessagePin(message), QStringLiteral("conversation.pin"));
        break;
    case Id::retryEcho:
        state->runEchoAction(message, ConversationEchoAction::retry);
        break;
    case Id::removeEcho:
        state->runEchoAction(message, ConversationEchoAction::removeLocal);
        break;
    }
}

void ConversationMessageMenu::openFile(const ImMessagePtr &message)
{
    if (m_state && message)
        spawn(m_state->openReceivedFile(message), QStringLiteral("conversation.open_file"));
}

void ConversationMessageMenu::showFileDetails(const ImMessagePtr &message)
{
    // The flag, and not the dialog pointer, blocks a second dialog. It is set before the dialog is
    // built and cleared by the closed callback.
    if (m_fileDialogShown || !message || !m_page)
        return;
    m_fileDialogShown = true;
    // A message without file content still gets a dialog, filled from an empty file: the name
    // falls back and the size reads "0.0 KB".
    auto *dialog = new OrvatAlertDialog(
        QStringLiteral("文件"),
        fileDetailsText(message->file.value_or(ImFileContent{QString(), 0, {}, {}})));
    dialog->setObjectName(QStringLiteral("conversation-file-details"));
    dialog->addAction(QStringLiteral("关闭"));
    dialog->addAction(QStringLiteral("打开"), FileChoice::open);
    // The last action is the filled one.
    dialog->addAction(QStringLiteral("保存文件"), FileChoice::save);
    m_fileDialog = dialog;
    QPointer<ConversationMessageMenu> self = this;
    // Handed to the flow because this object may be destroyed while the dialog is open; the weak
    // pointer then makes it do nothing.
    std::function<void()> closed = [self] {
        if (self) {
            self->m_fileDialogShown = false;
            self->m_fileDialog.clear();
        }
    };
    spawn(fileDialogFlow(this, m_page, dialog, message, std::move(closed)),
          QStringLiteral("conversation.file_details"));
}

void ConversationMessageMenu::pushRoute(const QString &path)
{
    spawn(pushAndForget(m_page, path), QStringLiteral("conversation.profile_route"));
}

} // namespace orvat
