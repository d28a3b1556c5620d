#pragma once

#include "app/components/conversation/composer/conversation_composer.h"
#include "app/components/conversation/composer/desktop_drop_provider.h"
#include "app/services/im/im_attachment_picker.h"
#include "app/viewmodels/conversation/mention_controller.h"
#include "engine/binary_messenger.h"
#include "framework/widgets/provider_scope.h"

#include <QTemporaryDir>
#include <memory>

namespace orvat::test {

// Picks what the test scripts, and counts what is discarded.
class ScriptedAttachmentPicker final : public ImAttachmentPicker
{
public:
    QCoro::Task<std::optional<ImBinarySource>> pickImage(ImImagePickSource source,
                                                         ImMessageConfig config) override;
    QCoro::Task<std::optional<ImBinarySource>> pickFile() override;
    void discard(const ImBinarySource &source) override { discarded.append(source); }

    // Answers of the next picks: a source, nothing (cancelled), or a throw.
    std::optional<ImBinarySource> next;
    std::exception_ptr failure;
    QList<ImBinarySource> discarded;
};

// A composer on screen in a provider scope, its drop channel fed by the test
// as the window's drop plug-in would, and every callback recorded.
class ComposerWorld
{
public:
    ComposerWorld();
    ~ComposerWorld();

    // Sends one event of the drop plug-in and lets it arrive.
    void drag(const char *type, QPoint position, const QStringList &paths = {});
    void dropFiles(const QStringList &paths) { drag("drop", inside(), paths); }
    QPoint inside() const;
    // Writes a file of `size` bytes; large ones are sparse.
    QString file(const QString &name, qint64 size);
    void apply(); // hands `inputs` to the composer

    ConversationComposerInputs inputs;
    ConversationMentionController controller;
    std::shared_ptr<ScriptedAttachmentPicker> picker = std::make_shared<ScriptedAttachmentPicker>();
    QStringList messages;
    int sends = 0;
    QTemporaryDir folder;

    BinaryMessenger messenger;
    QList<EventSinkPtr> dropSinks;
    std::unique_ptr<ProviderScope> scope;
    ConversationComposer *composer = nullptr;
};

} // namespace orvat::test
