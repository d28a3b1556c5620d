#pragma once

#include "app/services/chat/chat_link_opener.h"

#include <QUrl>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

using ChatLinkOpenOperation = std::function<QCoro::Task<ChatLinkOpenResult>()>;

// Asks before a link leaves the app: "即将打开外部网站" with the address,
// "取消" and "继续访问". Continuing runs `open` once (a second press while it
// runs does nothing) and closes with its result; cancelling, dismissing or
// the dialog going away give `ignored`.
QCoro::Task<ChatLinkOpenResult> showChatExternalLinkDialog(const QWidget *context, QUrl url,
                                                           ChatLinkOpenOperation open);

// "你将离开 Sorvane，访问第三方网站：\n" + the address + "\n请注意保护个人信息。";
// the address fully encoded, so a look-alike host shows as what it is.
QString chatExternalLinkText(const QUrl &url);

} // namespace orvat
