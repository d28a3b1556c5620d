#pragma once

#include "imsdk/model/offline_push_info.h"
#include "imsdk/model/v2tim_group_models.h"
#include "imsdk/model/v2tim_message_receipt.h"
#include "imsdk/model/v2tim_results.h"
#include "imsdk/model/v2tim_user_models.h"
#include "v2tim_constants.h"
#include "v2tim_listeners.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class SdkCore;
struct RawResult;

// What sendMessage sends, and to whom: exactly one of receiver and groupID.
struct V2TimSendMessageParams
{
    V2TimMessage message; // as a create*Message call made it
    QString receiver;
    QString groupID;
    bool needReadReceipt = false;
    std::optional<OfflinePushInfo> offlinePushInfo;
    std::optional<QString> cloudCustomData;
    // Hears the service's id of the message as soon as the send starts.
    std::function<void(const QString &msgID)> onMsgID;
};

// Which history getHistoryMessageList reads: one conversation (userID or
// groupID), local older messages unless getType says otherwise, older than
// lastMsg or lastMsgID, or only the given sequences.
struct V2TimHistoryMessageParams
{
    int count = 20;
    std::optional<int> getType;
    QString userID;
    QString groupID;
    QString lastMsgID;
    std::optional<V2TimMessage> lastMsg;
    QList<qint64> messageSeqList;
};

// Messages: create, send, read history, recall, delete here, download media,
// read receipts and receive options.
class V2TIMMessageManager
{
public:
    explicit V2TIMMessageManager(SdkCore &core);

    QCoro::Task<V2TimValueCallback<V2TimMsgCreateInfoResult>> createTextMessage(QString text);
    QCoro::Task<V2TimValueCallback<V2TimMsgCreateInfoResult>>
    createTextAtMessage(QString text, QStringList atUserList);
    QCoro::Task<V2TimValueCallback<V2TimMsgCreateInfoResult>> createImageMessage(QString imagePath);
    QCoro::Task<V2TimValueCallback<V2TimMsgCreateInfoResult>> createFileMessage(QString filePath,
                                                                                QString fileName);

    QCoro::Task<V2TimValueCallback<V2TimMessage>> sendMessage(V2TimSendMessageParams params);
    // Newest first.
    QCoro::Task<V2TimValueCallback<QList<V2TimMessage>>>
    getHistoryMessageList(V2TimHistoryMessageParams params);
    QCoro::Task<V2TimCallback> revokeMessage(V2TimMessage message);
    QCoro::Task<V2TimCallback> deleteMessageFromLocalStorage(V2TimMessage message);
    // Saves the message's file, voice or original image at `path`; `onDownloaded`
    // gets the message whose element names the local copy.
    QCoro::Task<V2TimCallback>
    downloadMessage(V2TimMessage message, QString path,
                    std::function<void(const V2TimMessage &downloaded)> onDownloaded = {});
    QCoro::Task<V2TimValueCallback<V2TimMessage>> getMessageOnlineUrl(V2TimMessage message);

    QCoro::Task<V2TimValueCallback<QList<V2TimMessageReceipt>>>
    getMessageReadReceipts(QStringList msgIDList);
    QCoro::Task<V2TimCallback> sendMessageReadReceipts(QStringList msgIDList);
    QCoro::Task<V2TimValueCallback<V2TimGroupMessageReadMemberList>>
    getGroupMessageReadMemberList(QString msgID, int filter, qint64 nextSeq, int count = 100);

    QCoro::Task<V2TimCallback> setC2CReceiveMessageOpt(QStringList userIDList, int opt);
    QCoro::Task<V2TimValueCallback<QList<V2TimReceiveMessageOptInfo>>>
    getC2CReceiveMessageOpt(QStringList userIDList);

    QCoro::Task<V2TimCallback>
    addAdvancedMsgListener(std::shared_ptr<V2TimAdvancedMsgListener> listener);
    QCoro::Task<V2TimCallback>
    removeAdvancedMsgListener(std::shared_ptr<V2TimAdvancedMsgListener> listener);

private:
    QCoro::Task<V2TimValueCallback<V2TimMsgCreateInfoResult>>
    create(QString method, Json params, Json element, QStringList atUserList, QString checkPath);
    QCoro::Task<V2TimCallback> remotePlain(QString method, Json params);

    SdkCore &m_core;
};

} // namespace orvat
