#pragma once

#include "app/models/im/im_conversation_key.h"
#include "app/models/im/im_message.h"
#include "app/models/im/im_send_options.h"
#include "im_media_draft.h"

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// Hears what a send learns on its way: the message id once the IM client
// accepted it, and upload progress.
using ImSendUpdateCallback = std::function<void(const ImMediaSendUpdate &)>;

// Sends a text with its reply, share and mentions (carried as cloud custom
// data); the IM client implements it. Answers the sent message; a send the
// service refused for its content fails with ImSendRejectedException, other
// failures with ImClientException.
class ImTrackedTextSendClient
{
public:
    virtual ~ImTrackedTextSendClient() = default;
    virtual QCoro::Task<ImMessagePtr> sendTrackedText(ImConversationKey key, QString text,
                                                      ImSendUpdateCallback onAccepted,
                                                      ImSendOptions options) = 0;
};

// Sends the source of a media draft (image, file or voice) and reports upload
// progress through an ImMediaUploadTicket to `onUpdate`; the IM client
// implements it. The draft is only read.
class ImMediaSendClient
{
public:
    virtual ~ImMediaSendClient() = default;
    virtual QCoro::Task<ImMessagePtr> sendMedia(ImConversationKey key,
                                                std::shared_ptr<const ImMediaDraft> draft,
                                                ImSendUpdateCallback onUpdate) = 0;
};

} // namespace orvat
