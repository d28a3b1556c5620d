/*
 * Collects a reason, a note and screenshots for a group report, then uploads the screenshots and
 * sends the report. Edits pass through contentChanged() or evidenceChanged(), which discard the
 * request id and the uploaded ids that no longer fit. pickEvidence() and submit() check their
 * preconditions at once and hand over to static coroutines, which hold the state weakly and check
 * it again after waiting. Picking and submitting exclude each other through m_picking and
 * m_submitting.
 */
#include "report_chat_group_state.h"

#include "app/api/chat_group/chat_group_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/services/media/image_picker.h"
#include "app/session/session_store.h"
#include "framework/crypto/uuid.h"

namespace orvat {

namespace {

const QString kOther = QStringLiteral("other");

// An already finished task, like no() below, lets a plain function refuse early and still return
// something awaitable.
QCoro::Task<> nothing()
{
    co_return;
}

QCoro::Task<bool> no()
{
    co_return false;
}

} // namespace

ReportChatGroupState::ReportChatGroupState(ProviderContainer &container, qint64 groupId,
                                           QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_groupId(groupId)
    , m_identity(container.read(sessionIdentityProvider))
{}

// Tells runPick() and runSubmit() to stop touching the state once they resume.
ReportChatGroupState::~ReportChatGroupState()
{
    *m_alive = false;
}

const QList<ReportReason> &ReportChatGroupState::reasons()
{
    static const QList<ReportReason> list{
        {QStringLiteral("illegal_content"), QStringLiteral("发布不当内容")},
        {QStringLiteral("harassment"), QStringLiteral("骚扰行为")},
        {QStringLiteral("spam"), QStringLiteral("广告/垃圾信息")},
        {QStringLiteral("fraud"), QStringLiteral("诈骗行为")},
        {kOther, QStringLiteral("其他原因")},
    };
    return list;
}

std::optional<QString> ReportChatGroupState::evidenceType(const QString &fileName)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(QStringLiteral(".jpg")) || lower.endsWith(QStringLiteral(".jpeg")))
        return QStringLiteral("image/jpeg");
    if (lower.endsWith(QStringLiteral(".png")))
        return QStringLiteral("image/png");
    return std::nullopt;
}

bool ReportChatGroupState::isCurrent() const
{
    return m_container.read(sessionIdentityProvider) == m_identity &&
           !m_container.read(sessionTerminationBarrierProvider);
}

QString ReportChatGroupState::noteLabel() const
{
    return m_reason == kOther ? QStringLiteral("补充说明（必填）")
                              : QStringLiteral("补充说明（可选）");
}

void ReportChatGroupState::contentChanged()
{
    // The id stands for one exact content, so a changed report must not go out under the old one.
    m_requestId.reset();
    emit changed();
}

void ReportChatGroupState::evidenceChanged()
{
    m_uploaded.reset();
    contentChanged();
}

void ReportChatGroupState::selectReason(const QString &code)
{
    // Choosing the same reason again is no change and keeps the request id for a retry.
    if (m_submitting || m_reason == code)
        return;
    m_reason = code;
    contentChanged();
}

void ReportChatGroupState::setNote(const QString &note)
{
    if (m_note == note)
        return;
    m_note = note;
    contentChanged();
}

void ReportChatGroupState::removeEvidence(int index)
{
    if (m_submitting || index < 0 || index >= m_evidence.size())
        return;
    m_evidence.removeAt(index);
    evidenceChanged();
}

QCoro::Task<> ReportChatGroupState::pickEvidence()
{
    if (m_submitting || m_picking)
        return nothing();
    // With two screenshots held, one more may be picked. removeEvidence() stays usable while
    // picking, but it only adds room, so the count cannot pass the limit.
    const int remaining = maxEvidence - int(m_evidence.size());
    if (remaining <= 0) {
        emit toast(QStringLiteral("最多上传 3 张截图"));
        return nothing();
    }
    return runPick(this, m_alive, remaining);
}

QCoro::Task<> ReportChatGroupState::runPick(QPointer<ReportChatGroupState> self, Alive alive,
                                            int remaining)
{
    self->m_picking = true;
    emit self->changed();
    const std::shared_ptr<ImagePicker> picker = self->m_container.read(imagePickerProvider);
    ImagePickRequest request;
    request.maxSize = QSize(); // no bound: only encoded again
    request.quality = pickQuality;
    QList<PickedImage> picked;
    bool failed = false;
    try {
        auto picking = picker->pickImages(request, remaining);
        picked = co_await std::move(picking);
    } catch (...) {
        // The picked list stays empty then, so the loop below is skipped and the flow still clears
        // m_picking.
        failed = true;
    }
    if (!*alive || !self)
        co_return;
    QList<GroupReportEvidenceDraft> drafts;
    // The request's limit is applied again here: if three images come back for one free place,
    // only the first is considered. A rejected image is reported and the others still count.
    for (const PickedImage &image : picked.mid(0, remaining)) {
        // The file the user chose decides, not what the picker made of it.
        const QString name = image.pickedName.isEmpty() ? image.name : image.pickedName;
        const std::optional<QString> type = evidenceType(name);
        if (!type) {
            emit self->toast(QStringLiteral("仅支持 JPG、PNG 格式"));
            continue;
        }
        // Exactly 5 * 1024 * 1024 bytes still passes; an empty file is refused with the same text.
        if (image.bytes.isEmpty() || image.bytes.size() > maxEvidenceBytes) {
            emit self->toast(QStringLiteral("每张截图大小不能超过 5MB"));
            continue;
        }
        drafts.append({name, image.bytes, *type});
    }
    if (failed)
        emit self->toast(QStringLiteral("无法读取所选图片，请检查相册权限"));
    self->m_picking = false;
    if (!drafts.isEmpty()) {
        self->m_evidence.append(drafts);
        self->evidenceChanged();
    } else {
        emit self->changed();
    }
}

QCoro::Task<bool> ReportChatGroupState::submit()
{
    if (!m_reason || m_submitting || m_picking || !isCurrent())
        return no();
    // Trimming only decides whether a note was given: "  " is refused, while an accepted note is
    // sent as typed.
    if (*m_reason == kOther && m_note.trimmed().isEmpty()) {
        emit toast(QStringLiteral("选择其他原因时，请填写补充说明"));
        return no();
    }
    return runSubmit(this, m_alive);
}

QCoro::Task<bool> ReportChatGroupState::runSubmit(QPointer<ReportChatGroupState> self, Alive alive)
{
    self->m_submitting = true;
    emit self->changed();
    const std::shared_ptr<ChatGroupRepository> repository =
        self->m_container.read(chatGroupRepositoryProvider);
    const qint64 groupId = self->m_groupId;
    // Copied before the first wait, because setNote() still works during a submission; the running
    // report keeps the note it started with.
    const QString reason = *self->m_reason;
    const QString note = self->m_note;
    const QList<GroupReportEvidenceDraft> drafts = self->m_evidence;
    bool accepted = false;
    std::optional<QString> failure;
    try {
        // Unset means not uploaded yet, while an empty list is a finished upload of no
        // screenshots. The ids are stored only after the last upload, so if the second of three
        // fails, a retry uploads all three again.
        if (!self->m_uploaded) {
            QStringList ids;
            for (const GroupReportEvidenceDraft &draft : drafts) {
                auto uploading =
                    repository->prepareReportEvidence(draft.bytes, draft.fileName, draft.mimeType);
                const QString id = co_await std::move(uploading);
                ids.append(id);
            }
            // Kept only for the screenshots they were made from.
            if (*alive && self && self->m_evidence == drafts)
                self->m_uploaded = ids;
        }
        // Uploading can take long, so the session is checked again before the report itself is
        // sent.
        if (*alive && self && self->isCurrent() && self->m_uploaded) {
            // An id left by a failed attempt is reused, so the repeated request carries the same
            // key.
            if (!self->m_requestId)
                self->m_requestId = Uuid::v4();
            auto reporting = repository->reportGroup(groupId, reason, note, *self->m_uploaded,
                                                     *self->m_requestId);
            co_await std::move(reporting);
            accepted = true;
        }
    } catch (const ApiException &e) {
        failure = e.message();
    } catch (...) {
        failure = QStringLiteral("提交失败，请稍后重试");
    }
    // The caller gets false here even if the report was accepted, as the state it belonged to is
    // gone.
    if (!*alive || !self)
        co_return false;
    if (failure && self->isCurrent())
        emit self->toast(*failure);
    self->m_submitting = false;
    emit self->changed();
    co_return accepted && self->isCurrent();
}

} // namespace orvat
