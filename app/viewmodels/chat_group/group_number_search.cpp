/*
 * Checks and searches a group number, and words the outcome for the sheet. search() validates the
 * text and takes a request number from m_counter, then run() awaits the repository and stores
 * either a result or an error. An edit or a newer search raises the counter, which is how run()
 * recognises an answer nobody waits for any more.
 */
#include "group_number_search.h"

#include "app/api/chat_group/group_discovery_repository.h"
#include "app/core/errors/api_exception.h"

#include <QRegularExpression>

namespace orvat {

// Trimming and lower-casing come before the match, so " Group_A1B2C3D4 " is accepted as
// "group_a1b2c3d4", while seven characters after the underscore give nothing.
std::optional<QString> normalizedGroupNumber(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^group_[a-z0-9]{8}$"));
    const QString code = text.trimmed().toLower();
    if (!pattern.match(code).hasMatch())
        return std::nullopt;
    return code;
}

QString groupNumberResultStatus(const ChatGroupSummary &group)
{
    if (group.isJoined())
        return QStringLiteral("已加入");
    if (group.isJoinApplicationPending())
        return QStringLiteral("申请审核中");
    // With a limit of 200, 200 members count as full; a limit of 0 skips this test and leaves the
    // join policy to decide.
    if (group.memberLimit > 0 && group.memberCount >= group.memberLimit)
        return QStringLiteral("群成员已满");
    if (group.joinPolicy == QLatin1String("approval"))
        return QStringLiteral("入群需审核");
    if (group.joinPolicy == QLatin1String("open"))
        return QStringLiteral("符合条件可加入，无需审核");
    return QStringLiteral("入群规则请查看详情");
}

// An exception_ptr can only be examined by rethrowing it, so `error` must not be null.
QString groupNumberSearchFailureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        if (e.type() == ApiExceptionType::connection || e.type() == ApiExceptionType::timeout)
            return QStringLiteral("网络暂时不可用，请稍后重试");
        return e.message();
    } catch (...) {
        // Not a service answer: the general text below stands.
    }
    return QStringLiteral("暂时无法查找社群，请稍后重试");
}

GroupNumberSearch::GroupNumberSearch(std::shared_ptr<GroupDiscoveryRepository> repository,
                                     std::function<bool()> current, QObject *parent)
    : QObject(parent)
    , m_repository(std::move(repository))
    , m_current(std::move(current))
{}

void GroupNumberSearch::textEdited()
{
    // Raising the counter is what disowns the running search; run() then leaves without touching
    // the state reset here.
    ++m_counter;
    m_searching = false;
    m_error.reset();
    m_result.reset();
    emit changed();
}

QCoro::Task<> GroupNumberSearch::search(QString text)
{
    // A null panel makes run() finish at once, so the caller can still await the task.
    if (m_searching || !isCurrent())
        return run(nullptr, nullptr, {}, 0);
    const std::optional<QString> code = normalizedGroupNumber(text);
    if (!code) {
        m_error = wrongNumberText;
        emit changed();
        return run(nullptr, nullptr, {}, 0);
    }
    const int request = ++m_counter;
    m_searching = true;
    m_error.reset();
    m_result.reset();
    emit changed();
    return run(QPointer<GroupNumberSearch>(this), m_repository, *code, request);
}

QCoro::Task<> GroupNumberSearch::run(QPointer<GroupNumberSearch> self,
                                     std::shared_ptr<GroupDiscoveryRepository> repository,
                                     QString code, int request)
{
    if (!self || !repository)
        co_return;
    std::optional<ChatGroupSummary> found;
    std::exception_ptr failure;
    try {
        found = co_await repository->search(code);
    } catch (...) {
        failure = std::current_exception();
    }
    // A stale answer must not clear m_searching either, since a newer search may have set it.
    if (!self || self->m_counter != request)
        co_return;
    // When the session has ended the answer is dropped, yet the searching flag below is still
    // cleared.
    if (self->isCurrent()) {
        if (failure)
            self->m_error = groupNumberSearchFailureText(failure);
        else if (found)
            self->m_result = found;
        else
            self->m_error = notFoundText;
    }
    self->m_searching = false;
    emit self->changed();
}

} // namespace orvat
