/*
 * Tracks one media send from preparation through upload to its outcome. Progress reports move it
 * to uploading and then confirming, while confirm and fail set the outcome; restart prepares the
 * same draft for another attempt. The shown label derives from phase and progress alone.
 */
#include "im_media.h"

namespace orvat {

ImMediaDraft::ImMediaDraft(ImMessageKind kind, ImBinarySource source,
                           std::optional<ImVoiceRecording> voice, ReleaseSource releaseSource)
    : kind(kind)
    , source(std::move(source))
    , voice(std::move(voice))
    , m_releaseSource(std::move(releaseSource))
{}

void ImMediaDraft::addMessageId(const std::optional<QString> &id)
{
    if (id && !id->isEmpty())
        m_messageIds.insert(*id);
}

bool ImMediaDraft::update(const ImMediaSendUpdate &u)
{
    // Ids are collected even from a report that arrives too late to change the phase.
    addMessageId(u.providerMessageId);
    // A late report must not relabel a finished or failed send as uploading.
    if (m_phase == ImMediaPhase::sent || m_phase == ImMediaPhase::failed ||
        m_phase == ImMediaPhase::unknown)
        return false;
    const QString before = label();
    m_inFlight = true;
    m_phase = ImMediaPhase::uploading;
    // Progress only rises and is rounded down to steps of 5: 47 is stored as 45, and a following
    // 48 stores 45 again, so the label stays the same and the result is false. Only an exact 100
    // reaches confirming; 99 gives 95.
    if (u.progress && *u.progress >= 0 && *u.progress <= 100 &&
        (!m_progress || *u.progress > *m_progress))
        m_progress = *u.progress == 100 ? 100 : *u.progress / 5 * 5;
    if (m_progress == 100)
        m_phase = ImMediaPhase::confirming;
    return label() != before;
}

void ImMediaDraft::confirm(const ImMessagePtr &message)
{
    m_sentMessage = message;
    if (message)
        addMessageId(message->providerMessageId);
    m_phase = ImMediaPhase::sent;
}

void ImMediaDraft::fail(ImMediaFailureCause cause)
{
    // A confirmed send stays sent, whatever failure is reported afterwards.
    if (m_phase == ImMediaPhase::sent)
        return;
    // Once a report has marked the send in flight, the message may have arrived, so only an
    // explicit rejection counts as failed.
    m_phase = m_inFlight && cause != ImMediaFailureCause::rejected ? ImMediaPhase::unknown
                                                                   : ImMediaPhase::failed;
}

void ImMediaDraft::restart()
{
    m_phase = ImMediaPhase::preparing;
    m_progress.reset();
    m_inFlight = false;
    m_messageIds.clear();
}

void ImMediaDraft::release()
{
    if (m_released)
        return;
    // Set before the callback runs, so a nested or repeated call cannot release the source twice.
    m_released = true;
    if (m_releaseSource)
        m_releaseSource();
}

QString ImMediaDraft::label() const
{
    switch (m_phase) {
    case ImMediaPhase::preparing:
        return QStringLiteral("准备发送…");
    case ImMediaPhase::uploading:
        if (!m_progress)
            return QStringLiteral("上传中…");
        return QStringLiteral("上传中 %1%").arg(*m_progress);
    case ImMediaPhase::confirming:
        return QStringLiteral("发送中…");
    case ImMediaPhase::sent:
        return {};
    case ImMediaPhase::failed:
        return QStringLiteral("发送失败，长按可重试");
    case ImMediaPhase::unknown:
        return QStringLiteral("发送结果待确认");
    }
    return {};
}

} // namespace orvat
