#pragma once

#include "app/components/conversation/links/message_image_preview.h"
#include "app/models/im/im_message.h"

class QWidget;

namespace orvat {

class ConversationPageState;
class ProviderContainer;

// The chat's image viewer, saving through the save dialog of the media
// services; its toasts go to `page`.
MessageImagePreview *makeConversationImageViewer(ProviderContainer &container, QWidget *page);

// Opens a tapped image message: the picked file while it still uploads,
// else the service's full-size address.
bool openConversationImage(MessageImagePreview *viewer, QWidget *page,
                           const ConversationPageState &state, const ImMessagePtr &message);

} // namespace orvat
