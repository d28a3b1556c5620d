/*
 * Arranges a message input area and coordinates its text field, emoji panel, staged attachment and
 * file drops. The page's inputs arrive through setInputs, and refresh derives the widgets' state
 * from them together with m_panel, m_staged and m_submitting, so a change to any of these needs a
 * refresh afterwards. Picked and dropped files meet in stageAttachment; sending one runs a
 * coroutine over the page's callback and ends in finishSubmission. m_stagedSerial ties that result
 * to the draft it was started for. Callbacks and coroutines that may outlast the widget hold it
 * through a QPointer.
 */
#include "conversation_composer.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/orvat_popup_menu_button.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/utils/im_emoji_editing.h"
#include "app/viewmodels/conversation/mention_controller.h"
#include "composer_attachment_preview.h"
#include "composer_reply_bar.h"
#include "composer_text_edit.h"
#include "conversation_emoji_panel.h"
#include "conversation_mention_panel.h"
#include "desktop_drop_provider.h"
#include "framework/async/spawn.h"
#include "framework/plugins/platform_exception.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kFallbackPanelHeight = 264;
constexpr int kPanelCap = 400;
constexpr int kReservedAbovePanel = 180;

const QString kHint = QStringLiteral("输入消息… Enter 发送 · Shift+Enter 换行 · Esc 关闭/取消");

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

QString pickerPermissionMessage(const PlatformException &error, bool image)
{
    // The code is searched for a part, so that a longer one such as photo_access_denied also
    // counts as denied.
    const QString code = error.code();
    const bool denied =
        code.contains(QLatin1String("denied")) || code.contains(QLatin1String("restricted"));
    if (!image)
        return QStringLiteral("没有文件访问权限，请在系统设置中开启");
    return denied ? QStringLiteral("没有照片访问权限，请在系统设置中开启")
                  : QStringLiteral("照片选择失败");
}

} // namespace

// The order in which rows join the column is their order on screen, from the mention list down to
// the panel slot. The closing refresh() touches nearly all of these widgets, so it has to stay
// after their creation.
ConversationComposer::ConversationComposer(QWidget *parent)
    : ConsumerWidget(parent)
    , m_ownController(new ConversationMentionController(this))
    , m_config(ImMessageConfig::current())
{
    setObjectName(QStringLiteral("im_composer"));
    // As tall as its rows: the page's timeline takes the rest.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_mentionPanel = new ConversationMentionPanel(this);
    column->addWidget(m_mentionPanel);

    m_preview = new ComposerAttachmentPreview(this);
    m_preview->hide();
    column->addWidget(m_preview);
    connect(m_preview, &ComposerAttachmentPreview::sendRequested, this,
            &ConversationComposer::sendStagedAttachment);
    connect(m_preview, &ComposerAttachmentPreview::removeRequested, this,
            &ConversationComposer::discardStagedAttachment);

    m_replyBar = new ComposerReplyBar(this);
    m_replyBar->hide();
    column->addWidget(m_replyBar);
    connect(m_replyBar, &ComposerReplyBar::cancelRequested, this, [this] {
        if (m_inputs.onCancelReply)
            m_inputs.onCancelReply();
    });

    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    m_field = new ComposerTextEdit(this);
    m_field->setPlaceholderText(kHint);
    m_field->setAccessibleName(kHint);
    m_field->setController(m_ownController);
    m_field->setKeyHandler([this](QKeyEvent *event) { return handleKey(event); });
    // While a panel is open the field is read-only. Focus coming back to it closes the panel, and
    // the refresh that follows makes it writable again.
    connect(m_field, &ComposerTextEdit::focusGained, this, [this] {
        if (m_panel != ImComposerPanel::none)
            showKeyboard();
    });
    row->addWidget(m_field, 1, Qt::AlignBottom);

    auto *emoji = new QToolButton(this);
    emoji->setObjectName(QStringLiteral("im_emoji_button"));
    emoji->setText(QStringLiteral("😊"));
    emoji->setToolTip(QStringLiteral("表情"));
    emoji->setAccessibleName(QStringLiteral("表情"));
    emoji->setAutoRaise(true);
    emoji->setCheckable(true);
    m_emojiButton = emoji;
    row->addWidget(emoji, 0, Qt::AlignBottom);
    // A checkable button flips its own mark before clicked is emitted. The extra refresh sets the
    // mark back from m_panel, even if the toggle returned early.
    connect(emoji, &QToolButton::clicked, this, [this] {
        toggleEmojiPanel();
        refresh();
    });

    m_send = new QPushButton(QStringLiteral("发送"), this);
    m_send->setObjectName(QStringLiteral("im_send_text_button"));
    m_send->setAccessibleName(QStringLiteral("发送"));
    row->addWidget(m_send, 0, Qt::AlignBottom);
    connect(m_send, &QPushButton::clicked, this, [this] {
        if (!m_inputs.enabled || m_inputs.sending || !m_inputs.onSend)
            return;
        m_inputs.onSend();
        // The button hides while the message goes: the writing goes on in the field.
        if (m_panel == ImComposerPanel::none && m_field->isEnabled())
            m_field->setFocus(Qt::OtherFocusReason);
    });
    m_sendSpinner = new OrvatImageSpinner(OrvatColors::brand, 18, this);
    // Taking the send button's size keeps the row from shifting when refresh swaps one for the
    // other.
    m_sendSpinner->setFixedSize(m_send->sizeHint());
    m_sendSpinner->setAccessibleName(QStringLiteral("正在发送"));
    row->addWidget(m_sendSpinner, 0, Qt::AlignBottom);

    m_attach = new OrvatPopupMenuButton(this);
    m_attach->setObjectName(QStringLiteral("im_desktop_attachment_menu_button"));
    m_attach->setTooltipText(QStringLiteral("添加附件"));
    row->addWidget(m_attach, 0, Qt::AlignBottom);
    connect(m_attach, &OrvatPopupMenuButton::selected, this, [this](const QVariant &value) {
        selectAttachmentAction(static_cast<ComposerAttachmentAction>(value.toInt()));
    });
    column->addLayout(row);

    m_slot = new QWidget(this);
    m_slot->setObjectName(QStringLiteral("im_panel_slot"));
    auto *slotLayout = new QVBoxLayout(m_slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_emojiPanel = new ConversationEmojiPanel(m_slot);
    slotLayout->addWidget(m_emojiPanel);
    m_slot->hide();
    column->addWidget(m_slot);
    connect(m_emojiPanel, &ConversationEmojiPanel::emojiSelected, this,
            &ConversationComposer::editEmoji);
    connect(m_emojiPanel, &ConversationEmojiPanel::deleteRequested, this,
            &ConversationComposer::deleteEmoji);
    connect(m_emojiPanel, &ConversationEmojiPanel::keyboardRequested, this,
            &ConversationComposer::showKeyboard);

    // The overlay belongs to no layout, so it can cover the other rows; resizeEvent and
    // setDragOver place it by hand. It lets mouse events through to the widgets below.
    m_overlay = new OrvatLabel(QStringLiteral("松开以添加文件"), this);
    m_overlay->setAlignment(Qt::AlignCenter);
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_overlay->setStyleSheet(QStringLiteral("QLabel { background: rgba(255, 255, 255, 235);"
                                            " border: 2px dashed %1; border-radius: 8px;"
                                            " color: %1; font-weight: 600; }")
                                 .arg(OrvatColors::brand.name()));
    m_overlay->hide();

    refresh();
}

ConversationComposer::~ConversationComposer()
{
    // The subscription ends first, so that no drop is handled while the composer is being taken
    // apart.
    m_drops.cancel();
    if (m_staged) {
        std::function<void()> discard = std::move(m_staged->onDiscard);
        m_staged.reset();
        if (discard)
            discard();
    }
    if (m_inputs.onVoiceRecordingChanged)
        m_inputs.onVoiceRecordingChanged(false);
}

void ConversationComposer::setInputs(ConversationComposerInputs inputs)
{
    // The former inputs are kept for comparison: the steps below react to a change, not to each
    // rebuild that hands over the same values.
    const ConversationComposerInputs previous = std::exchange(m_inputs, std::move(inputs));
    m_field->setController(controller());
    // The old signal is disconnected before the new one is connected, so a signal no longer in use
    // cannot close the panel. Without a new signal there is simply no connection.
    if (previous.dismissSignal != m_inputs.dismissSignal) {
        disconnect(m_dismissConnection);
        if (m_inputs.dismissSignal)
            m_dismissConnection =
                connect(m_inputs.dismissSignal.data(), &ConversationComposerDismissSignal::fired,
                        this, &ConversationComposer::dismissInput);
    }
    if (previous.enabled && !m_inputs.enabled)
        closePanel();
    // Replies are compared by message id. A rebuild with the same target therefore neither closes
    // an open panel nor pulls the focus back to the field, while another id, or a first target,
    // does both.
    const bool newReply = m_inputs.replyTarget &&
                          (!previous.replyTarget || previous.replyTarget->providerMessageId !=
                                                        m_inputs.replyTarget->providerMessageId);
    if (newReply) {
        closePanel();
        // The focus waits for the event loop because the refresh() at the end of this method may
        // be what enables the field, and a disabled widget cannot take focus. By then the composer
        // may be gone or disabled, hence both tests.
        QTimer::singleShot(0, this, [self = QPointer<ConversationComposer>(this)] {
            if (self && self->m_inputs.enabled)
                self->m_field->setFocus(Qt::OtherFocusReason);
        });
    }
    // Without this, an overlay already showing would stay up until the next drop event.
    if (!acceptsDrops())
        setDragOver(false);
    refresh();
}

ConversationMentionController *ConversationComposer::controller() const
{
    return m_inputs.controller ? m_inputs.controller : m_ownController;
}

QAbstractButton *ConversationComposer::emojiButton() const
{
    return m_emojiButton;
}

void ConversationComposer::rebuild()
{
    // One subscription is enough however often rebuild() runs. When the provider gives null,
    // nothing is stored and the next rebuild asks again.
    if (!m_drops.isActive()) {
        const std::shared_ptr<DesktopDrop> drops = read(desktopDropProvider);
        if (drops) {
            m_drops = drops->listen(
                [self = QPointer<ConversationComposer>(this)](const DesktopDropEvent &event) {
                    if (self)
                        self->onDrop(event);
                });
        }
    }
}

std::shared_ptr<ImAttachmentPicker> ConversationComposer::picker()
{
    // The picker is kept after the first successful read; a null result is not remembered, so a
    // later call reads again.
    if (!m_picker)
        m_picker = read(imAttachmentPickerProvider);
    return m_picker;
}

void ConversationComposer::refresh()
{
    const ConversationComposerInputs &in = m_inputs;
    const bool canEdit = in.enabled && !in.sending;
    // Sending does not disable the field, so writing can go on meanwhile, while the buttons follow
    // canEdit. Read-only stops typing under an open panel, yet emoji still arrive, since the field
    // applies controller changes through a QTextCursor, which read-only does not restrict.
    m_field->setEnabled(in.enabled);
    m_field->setReadOnly(m_panel != ImComposerPanel::none);
    m_emojiButton->setEnabled(canEdit);
    m_emojiButton->setChecked(m_panel == ImComposerPanel::emoji);
    // These conditions show exactly one of three widgets: the send button when text can be sent,
    // the spinner while such a send runs, and the attachment menu when there is no text to send.
    m_send->setVisible(in.canSendText && !in.sending);
    m_send->setEnabled(canEdit);
    m_sendSpinner->setVisible(in.canSendText && in.sending);
    m_attach->setVisible(!in.canSendText);
    m_attach->setEnabled(in.enabled);
    m_attach->setItems({
        {int(ComposerAttachmentAction::gallery), QStringLiteral("图片"), {}, in.imagesEnabled},
        {int(ComposerAttachmentAction::file), QStringLiteral("文件"), {}, in.filesEnabled},
    });
    m_emojiPanel->setInputEnabled(canEdit);
    m_preview->setVisible(m_staged.has_value());
    // m_submitting covers the time before the page reports its own sending state.
    m_preview->setSending(in.sending || m_submitting);
    m_replyBar->setVisible(in.replyTarget.has_value());
    if (in.replyTarget)
        m_replyBar->setReply(*in.replyTarget);
    m_slot->setVisible(m_panel != ImComposerPanel::none);
    if (m_panel != ImComposerPanel::none) {
        m_slot->setFixedHeight(panelHeight());
        m_emojiPanel->setWindowHeight(window()->height());
    }
}

int ConversationComposer::panelHeight() const
{
    // The lower bound of 0 keeps the cap from going negative, which would make the second clamp
    // invalid. A window 900 high gives a cap of 400 and a panel of 264; at 400 both are 220; at
    // 150 both are 0.
    const int cap = std::clamp(window()->height() - kReservedAbovePanel, 0, kPanelCap);
    return std::clamp(kFallbackPanelHeight, 0, cap);
}

bool ConversationComposer::handleKey(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // One press does one thing: with a draft staged and the panel open, the first Escape removes
    // the draft and the second closes the panel. The key counts as consumed even when there is
    // nothing to close, so it does not travel on to parent widgets.
    if (event->key() == Qt::Key_Escape) {
        if (m_staged)
            discardStagedAttachment();
        else if (m_panel != ImComposerPanel::none)
            dismissInput();
        return true;
    }
    if (isEnter(event)) {
        // Returning false hands Enter back to the field, which inserts a line break. The same
        // happens below when the text cannot be sent or a send is still running.
        if (event->modifiers() & Qt::ShiftModifier)
            return false;
        if (m_inputs.canSendText && m_inputs.enabled && !m_inputs.sending) {
            if (m_inputs.onSend)
                m_inputs.onSend();
            return true;
        }
    }
    return false;
}

void ConversationComposer::keyPressEvent(QKeyEvent *event)
{
    // Reached when another child has the focus and lets the key through, since the field accepts
    // Escape itself. Enter is left to the base class, so that it sends only from the field.
    if (event->key() == Qt::Key_Escape && handleKey(event)) {
        event->accept();
        return;
    }
    ConsumerWidget::keyPressEvent(event);
}

void ConversationComposer::resizeEvent(QResizeEvent *event)
{
    ConsumerWidget::resizeEvent(event);
    m_overlay->setGeometry(rect().adjusted(4, 4, -4, -4));
    m_overlay->raise();
}

void ConversationComposer::editEmoji(const QString &emoji)
{
    if (!m_inputs.enabled || m_inputs.sending)
        return;
    ConversationMentionController *text = controller();
    // The edit goes through the controller rather than the field, so it uses the stored selection,
    // and the controller's changed signal brings the result back to the field.
    text->setValue(replaceImEmojiSelection(text->value(), emoji));
}

void ConversationComposer::deleteEmoji()
{
    if (!m_inputs.enabled || m_inputs.sending)
        return;
    ConversationMentionController *text = controller();
    text->setValue(deleteImEmojiSelection(text->value()));
}

void ConversationComposer::toggleEmojiPanel()
{
    if (!m_inputs.enabled || m_inputs.sending)
        return;
    if (m_panel != ImComposerPanel::none)
        showKeyboard();
    else
        openPanel(ImComposerPanel::emoji);
}

void ConversationComposer::openPanel(ImComposerPanel panel)
{
    // No soft keyboard on the desktop: the panel opens at once.
    m_panel = panel;
    // The field has to lose the focus here: focusGained comes only with a new focus-in, so a click
    // into a field that still had it would not close the panel.
    m_field->clearFocus();
    refresh();
}

void ConversationComposer::closePanel()
{
    // This early return also ends the round trip in which showKeyboard focuses the field and
    // focusGained could call showKeyboard again.
    if (m_panel == ImComposerPanel::none)
        return;
    m_panel = ImComposerPanel::none;
    refresh();
}

void ConversationComposer::showKeyboard()
{
    closePanel();
    // The state is tested once more when the timer fires, because a panel may have been opened or
    // the inputs disabled since the call.
    QTimer::singleShot(0, this, [self = QPointer<ConversationComposer>(this)] {
        if (self && self->m_inputs.enabled && self->m_panel == ImComposerPanel::none)
            self->m_field->setFocus(Qt::OtherFocusReason);
    });
}

void ConversationComposer::dismissInput()
{
    m_field->clearFocus();
    closePanel();
}

void ConversationComposer::message(const QString &text) const
{
    if (m_inputs.onMessage)
        m_inputs.onMessage(text);
}

void ConversationComposer::selectAttachmentAction(ComposerAttachmentAction action)
{
    // The menu entry may have been chosen under older inputs, so the flags are checked again
    // before a pick starts.
    const QPointer<ConversationComposer> self(this);
    if (action == ComposerAttachmentAction::gallery) {
        if (!m_inputs.imagesEnabled || m_inputs.sending)
            return;
        spawn(pickImage(self, picker(), m_config), QStringLiteral("composer image pick"));
    } else {
        if (!m_inputs.filesEnabled || m_inputs.sending)
            return;
        spawn(pickFile(self, picker(), m_config), QStringLiteral("composer file pick"));
    }
}

// Static, with its arguments taken by value: they live in the coroutine's frame, so the pick can
// finish after the composer is gone. Only `self` tells whether there is still someone to give the
// result to.
QCoro::Task<> ConversationComposer::pickImage(QPointer<ConversationComposer> self,
                                              std::shared_ptr<ImAttachmentPicker> picker,
                                              ImMessageConfig config)
{
    if (!picker)
        co_return;
    std::optional<ImBinarySource> picked;
    std::optional<QString> failure;
    try {
        picked = co_await picker->pickImage(ImImagePickSource::gallery, config);
    } catch (const PlatformException &error) {
        failure = pickerPermissionMessage(error, true);
    } catch (...) {
        failure = QStringLiteral("图片选择失败，请检查权限后重试");
    }
    if (self) // else the picked copy goes with the scratch folder at sign-out
        self->takePicked(picked, failure, true, config, picker);
}

QCoro::Task<> ConversationComposer::pickFile(QPointer<ConversationComposer> self,
                                             std::shared_ptr<ImAttachmentPicker> picker,
                                             ImMessageConfig config)
{
    if (!picker)
        co_return;
    std::optional<ImBinarySource> picked;
    std::optional<QString> failure;
    try {
        picked = co_await picker->pickFile();
    } catch (const PlatformException &error) {
        failure = pickerPermissionMessage(error, false);
    } catch (...) {
        failure = QStringLiteral("文件选择失败，请稍后重试");
    }
    if (self)
        self->takePicked(picked, failure, false, config, picker);
}

void ConversationComposer::takePicked(const std::optional<ImBinarySource> &picked,
                                      const std::optional<QString> &failure, bool isImage,
                                      const ImMessageConfig &config,
                                      const std::shared_ptr<ImAttachmentPicker> &picker)
{
    if (failure) {
        message(*failure);
        return;
    }
    // Neither a failure nor a source means nothing was chosen, which ends without a message.
    if (!picked)
        return;
    const ComposerAttachmentKind kind = composerAttachmentKind(isImage, config);
    // A picked picture is the picker's copy: it goes when it is not kept. A
    // picked file is the user's own and is never touched.
    if (std::optional<QString> refusal =
            composerAttachmentRefusal(*picked, kind.label, kind.limit)) {
        if (isImage)
            picker->discard(*picked);
        message(*refusal);
        return;
    }
    // The release callback outlives the reference passed in, so it captures its own copy of the
    // source, and a shared picker to keep that alive as well.
    const ImBinarySource source = *picked;
    if (isImage)
        stageAttachment(source, true, [picker, source] { picker->discard(source); });
    else
        stageAttachment(source, false);
}

void ConversationComposer::stageAttachment(const ImBinarySource &source, bool isImage,
                                           std::function<void()> onDiscard)
{
    closePanel();
    // The new draft is in place and on screen before the old one's callback runs at the end, so
    // anything that callback reads from the composer is already consistent.
    std::optional<ComposerAttachmentDraft> previous =
        std::exchange(m_staged, ComposerAttachmentDraft{source, isImage, std::move(onDiscard)});
    // A new serial cuts off a submission still under way. One started with serial 3 finds 4 here
    // when it ends, and finishSubmission ignores it; clearing m_submitting lets the new draft be
    // sent without waiting.
    ++m_stagedSerial;
    m_submitting = false;
    m_preview->setDraft(*m_staged);
    refresh();
    if (previous && previous->onDiscard)
        previous->onDiscard();
}

void ConversationComposer::discardStagedAttachment()
{
    if (!m_staged)
        return;
    // The callback is moved out before reset() destroys the draft, and it runs last, when a second
    // call to this method would find nothing staged.
    std::function<void()> discard = std::move(m_staged->onDiscard);
    m_staged.reset();
    ++m_stagedSerial;
    m_submitting = false;
    refresh();
    if (discard)
        discard();
}

void ConversationComposer::sendStagedAttachment()
{
    // m_submitting turns away a second click even if the page has not yet set `sending`.
    if (!m_staged || m_inputs.sending || m_submitting || !m_inputs.onSubmitMedia)
        return;
    // m_staged stays filled until the answer arrives, so a refused submission leaves the
    // attachment in the preview, ready to be sent again.
    const ComposerAttachmentDraft &staged = *m_staged;
    ImMediaDraft draft(staged.isImage ? ImMessageKind::image : ImMessageKind::file, staged.source,
                       std::nullopt, staged.onDiscard);
    // Set before the coroutine starts, which may run to its end at once. Setting it afterwards
    // would undo the reset in finishSubmission and block further sends of this draft.
    m_submitting = true;
    refresh();
    spawn(submit(QPointer<ConversationComposer>(this), m_inputs.onSubmitMedia, std::move(draft),
                 m_stagedSerial),
          QStringLiteral("composer media submit"));
}

// `onSubmit` is a copy because setInputs may replace the page's callbacks while this one is
// suspended. An exception counts as a refusal, so the preview becomes usable again instead of
// staying in its sending state.
QCoro::Task<> ConversationComposer::submit(QPointer<ConversationComposer> self,
                                           std::function<QCoro::Task<bool>(ImMediaDraft)> onSubmit,
                                           ImMediaDraft draft, quint64 serial)
{
    bool accepted = false;
    try {
        accepted = co_await onSubmit(std::move(draft));
    } catch (...) {
        accepted = false;
    }
    if (self)
        self->finishSubmission(serial, accepted);
}

void ConversationComposer::finishSubmission(quint64 serial, bool accepted)
{
    if (serial != m_stagedSerial)
        return; // the draft was replaced or removed meanwhile
    m_submitting = false;
    if (accepted) {
        // The media draft owns the release now.
        m_staged.reset();
        ++m_stagedSerial;
    }
    refresh();
}

bool ConversationComposer::acceptsDrops() const
{
    // Drop events cover the whole window, so a composer that is hidden has to turn them down
    // itself.
    return m_inputs.enabled && !m_inputs.sending && isVisible();
}

bool ConversationComposer::isOverMe(QPointF windowPosition) const
{
    // Drop positions are relative to the window. For a composer at (0, 500) and 60 high, the point
    // (20, 530) becomes (20, 30) and is inside.
    const QPoint local = mapFrom(window(), windowPosition.toPoint());
    return rect().contains(local);
}

void ConversationComposer::setDragOver(bool over)
{
    // Move events repeat while a file is dragged; only a real change touches the overlay.
    if (m_dragOver == over)
        return;
    m_dragOver = over;
    if (over) {
        m_overlay->setGeometry(rect().adjusted(4, 4, -4, -4));
        m_overlay->raise();
    }
    m_overlay->setVisible(over);
}

void ConversationComposer::onDrop(const DesktopDropEvent &event)
{
    if (!acceptsDrops()) {
        setDragOver(false);
        return;
    }
    switch (event.phase) {
    case DesktopDropPhase::enter:
    case DesktopDropPhase::move:
        // Enter and move are treated alike, since a drag can leave the composer while still inside
        // the window, and then no exit event turns the overlay off.
        setDragOver(isOverMe(event.position));
        return;
    case DesktopDropPhase::exit:
        setDragOver(false);
        return;
    case DesktopDropPhase::drop:
        break;
    }
    setDragOver(false);
    // A drop elsewhere in the window is ignored without a message.
    if (!isOverMe(event.position))
        return;
    const ComposerDropResult result = composerDropResult(event.paths, m_config);
    if (!result.source) {
        message(result.refusal);
        return;
    }
    // No release callback is passed: a dropped file is the user's own, so removing the draft
    // leaves it alone.
    stageAttachment(*result.source, result.isImage);
}

} // namespace orvat
