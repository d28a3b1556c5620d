#pragma once

#include "app/components/common/text/orvat_label.h"
#include "app/models/im/im_media.h"
#include "app/models/im/im_reply_reference.h"
#include "app/services/im/im_attachment_picker.h"
#include "composer_attachment_rules.h"
#include "engine/event_subscription.h"
#include "framework/widgets/consumer_widget.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace orvat {

class ComposerAttachmentPreview;
class ComposerReplyBar;
class ComposerTextEdit;
class ConversationEmojiPanel;
class ConversationMentionPanel;
class ConversationMentionController;
class OrvatImageSpinner;
class OrvatPopupMenuButton;
struct DesktopDropEvent;

// Fired by the page to make the composer drop the focus and close its panel.
class ConversationComposerDismissSignal : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void fire() { emit fired(); }

signals:
    void fired();
};

// What the page hands the composer on every rebuild. The composer sends
// nothing itself: text, media and messages for the user go back through the
// callbacks.
struct ConversationComposerInputs
{
    // The text being composed; the composer keeps its own while none is given.
    ConversationMentionController *controller = nullptr;
    bool enabled = false;
    bool sending = false;
    // Shows the send button rather than the attachment menu.
    bool canSendText = false;
    bool imagesEnabled = true;
    bool filesEnabled = true;
    std::function<void()> onSend;
    // True when the page took the media (it then owns the release).
    std::function<QCoro::Task<bool>(ImMediaDraft)> onSubmitMedia;
    std::function<void(const QString &)> onMessage;
    std::optional<ImReplyReference> replyTarget;
    std::function<void()> onCancelReply;
    // The desktop records no voice; told false once, when the composer goes.
    std::function<void(bool)> onVoiceRecordingChanged;
    QPointer<ConversationComposerDismissSignal> dismissSignal;
};

enum class ImComposerPanel { none, emoji };
enum class ComposerAttachmentAction { gallery, file };

// The input area at the bottom of a conversation: the mention member list,
// the staged attachment, the reply bar, the text field with its emoji button,
// the send button or attachment menu, and the emoji panel. Files dragged
// onto it (through the window's drop channel, so a file never types its path
// into the field) are staged.
//
// Keys: Enter sends when the page can send, else breaks the line;
// Shift+Enter always breaks; Escape removes a staged attachment first, then
// closes the panel.
class ConversationComposer : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit ConversationComposer(QWidget *parent = nullptr);
    ~ConversationComposer() override;

    void setInputs(ConversationComposerInputs inputs);
    const ConversationComposerInputs &inputs() const { return m_inputs; }
    ConversationMentionController *controller() const;

    ImComposerPanel panel() const { return m_panel; }
    const std::optional<ComposerAttachmentDraft> &stagedAttachment() const { return m_staged; }
    bool isDragOver() const { return m_dragOver; }
    // The emoji panel's height: 264 capped at the window's height less 180
    // (and at 400).
    int panelHeight() const;

    void toggleEmojiPanel();
    void showKeyboard();
    void dismissInput();
    void selectAttachmentAction(ComposerAttachmentAction action);
    // Stages `source`, replacing (and discarding) what was staged before.
    void stageAttachment(const ImBinarySource &source, bool isImage,
                         std::function<void()> onDiscard = {});
    void sendStagedAttachment();
    void discardStagedAttachment();

    ComposerTextEdit *textField() const { return m_field; }
    QAbstractButton *emojiButton() const;
    QPushButton *sendButton() const { return m_send; }
    OrvatPopupMenuButton *attachmentMenuButton() const { return m_attach; }
    ConversationEmojiPanel *emojiPanel() const { return m_emojiPanel; }
    ComposerAttachmentPreview *attachmentPreview() const { return m_preview; }
    ComposerReplyBar *replyBar() const { return m_replyBar; }
    // The member list of an "@" being typed, on top of the composer; hidden
    // until the page gives it inputs with `visible` set.
    ConversationMentionPanel *mentionPanel() const { return m_mentionPanel; }
    QLabel *dragOverlay() const { return m_overlay; }

protected:
    void rebuild() override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool handleKey(QKeyEvent *event);
    void editEmoji(const QString &emoji);
    void deleteEmoji();
    void openPanel(ImComposerPanel panel);
    void closePanel();
    void refresh();
    void message(const QString &text) const;
    void onDrop(const DesktopDropEvent &event);
    bool acceptsDrops() const;
    bool isOverMe(QPointF windowPosition) const;
    void setDragOver(bool over);
    void finishSubmission(quint64 serial, bool accepted);
    std::shared_ptr<ImAttachmentPicker> picker();

    // What a pick gave: its failure told, a refused file told, else staged.
    void takePicked(const std::optional<ImBinarySource> &picked,
                    const std::optional<QString> &failure, bool isImage,
                    const ImMessageConfig &config,
                    const std::shared_ptr<ImAttachmentPicker> &picker);
    static QCoro::Task<> pickImage(QPointer<ConversationComposer> self,
                                   std::shared_ptr<ImAttachmentPicker> picker,
                                   ImMessageConfig config);
    static QCoro::Task<> pickFile(QPointer<ConversationComposer> self,
                                  std::shared_ptr<ImAttachmentPicker> picker,
                                  ImMessageConfig config);
    static QCoro::Task<> submit(QPointer<ConversationComposer> self,
                                std::function<QCoro::Task<bool>(ImMediaDraft)> onSubmit,
                                ImMediaDraft draft, quint64 serial);

    ConversationComposerInputs m_inputs;
    ConversationMentionController *m_ownController = nullptr;
    ImMessageConfig m_config;
    ImComposerPanel m_panel = ImComposerPanel::none;
    std::optional<ComposerAttachmentDraft> m_staged;
    quint64 m_stagedSerial = 0;
    bool m_submitting = false;
    bool m_dragOver = false;
    QMetaObject::Connection m_dismissConnection;
    EventSubscription m_drops;
    std::shared_ptr<ImAttachmentPicker> m_picker;

    ConversationMentionPanel *m_mentionPanel = nullptr;
    ComposerAttachmentPreview *m_preview = nullptr;
    ComposerReplyBar *m_replyBar = nullptr;
    ComposerTextEdit *m_field = nullptr;
    QAbstractButton *m_emojiButton = nullptr;
    QPushButton *m_send = nullptr;
    OrvatImageSpinner *m_sendSpinner = nullptr;
    OrvatPopupMenuButton *m_attach = nullptr;
    QWidget *m_slot = nullptr;
    ConversationEmojiPanel *m_emojiPanel = nullptr;
    OrvatLabel *m_overlay = nullptr;
};

} // namespace orvat
