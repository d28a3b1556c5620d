/*
 * Loading and saving run as static coroutines that hold the sheet through a QPointer, because it
 * can be destroyed while they wait. After a wait they check that pointer, and then alive(), before
 * results are applied. load() fills m_settings, on which the texts, the button and press() depend;
 * press() then closes the sheet, reports an input error, or asks for confirmation and sends the
 * change. Widgets learn of new state through changed() and of replaced input through inputReset().
 */
#include "sorv_id_sheet_state.h"

#include "app/core/errors/api_exception.h"

#include <exception>

namespace orvat {

namespace {

const QString kLoadFailed = QStringLiteral("暂时无法获取修改信息，请稍后重试");

} // namespace

// The instant is converted to the zone before its parts are read, so the date can differ from the
// one in `at`. Only hour and minute are padded.
QString sorvIdNextChangeText(const QDateTime &at, const QTimeZone &zone)
{
    const QDateTime local = at.toTimeZone(zone);
    return QStringLiteral("%1年%2月%3日 %4:%5")
        .arg(local.date().year())
        .arg(local.date().month())
        .arg(local.date().day())
        .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

// The ui is kept by reference and must outlive this object; an empty stillCurrent counts as always
// current.
SorvIdSheetState::SorvIdSheetState(std::shared_ptr<SorvIdRepository> repository,
                                   SorvIdSheetUi &ui, std::function<bool()> stillCurrent,
                                   QObject *parent)
    : QObject(parent)
    , m_repository(std::move(repository))
    , m_ui(ui)
    , m_stillCurrent(std::move(stillCurrent))
{
}

SorvIdSheetState::~SorvIdSheetState() = default;

QString SorvIdSheetState::title() const
{
    return canChange() ? QStringLiteral("修改 Sorv 号") : QStringLiteral("Sorv 号");
}

QString SorvIdSheetState::ruleText() const
{
    if (!m_settings || !m_settings->canChange)
        return {};
    return QStringLiteral("6～20 位，以字母开头\n支持字母、数字、下划线，不区分大小写。");
}

QString SorvIdSheetState::noteText() const
{
    if (!m_settings)
        return {};
    if (m_settings->canChange)
        return QStringLiteral("修改成功后，") + QString::number(m_settings->cooldownDays) +
               QStringLiteral(" 天内不能再次修改。");
    const QString when = m_settings->nextChangeAt ? sorvIdNextChangeText(*m_settings->nextChangeAt)
                                                  : QStringLiteral("请稍后重新查看");
    return QStringLiteral("下次可修改时间：") + when +
           QStringLiteral("。\n现在仍可正常使用和复制你的 Sorv 号。");
}

QString SorvIdSheetState::buttonText() const
{
    if (!canChange())
        return QStringLiteral("我知道了");
    return m_saving ? QStringLiteral("正在保存…") : QStringLiteral("保存");
}

bool SorvIdSheetState::buttonEnabled() const
{
    // Without permission to change, the button only closes the sheet, so it stays enabled.
    return !canChange() || !m_saving;
}

QCoro::Task<> SorvIdSheetState::load(bool keepInput)
{
    return runLoad(Self(this), keepInput);
}

QCoro::Task<> SorvIdSheetState::runLoad(Self self, bool keepInput)
{
    if (!self)
        co_return;
    self->m_loading = true;
    self->m_error.clear();
    emit self->changed();
    // The local shared pointer keeps the repository alive during the request even if the sheet is
    // destroyed.
    std::shared_ptr<SorvIdRepository> repository = self->m_repository;
    std::optional<SorvIdSettings> loaded;
    try {
        auto fetching = repository->fetch();
        loaded = co_await std::move(fetching);
    } catch (...) {
        // No settings is the failure: the error text below says so.
    }
    if (!self || !self->alive())
        co_return;
    self->m_loading = false;
    if (loaded) {
        self->m_settings = *loaded;
        // A reload after a refused change passes true here, so the typed text is not overwritten
        // by the current number.
        if (!keepInput) {
            self->m_input = loaded->sorvId;
            emit self->inputReset(self->m_input);
        }
    } else {
        self->m_error = kLoadFailed;
    }
    emit self->changed();
}

QCoro::Task<> SorvIdSheetState::press()
{
    return runSave(Self(this));
}

QCoro::Task<> SorvIdSheetState::runSave(Self self)
{
    if (!self || self->m_saving || !self->m_settings)
        co_return;
    // A copy, because a load finishing during the waits below may replace m_settings; the change
    // must still carry the number and cooldown the user was shown.
    const SorvIdSettings current = *self->m_settings;
    if (!current.canChange) {
        self->m_ui.close(std::nullopt);
        co_return;
    }
    const QString wanted = self->m_input.trimmed();
    // The comparison is case-sensitive, so a change of letter case alone goes on to validation and
    // confirmation.
    if (wanted == current.sorvId) {
        self->m_ui.close(std::nullopt);
        co_return;
    }
    if (!isValidSorvId(wanted)) {
        self->m_error = QStringLiteral("请使用 6～20 位字母、数字或下划线，并以字母开头");
        emit self->changed();
        co_return;
    }
    if (!self->m_error.isEmpty()) {
        self->m_error.clear();
        emit self->changed();
    }
    auto asking = self->m_ui.confirmChange(wanted, current.cooldownDays);
    const bool confirmed = co_await std::move(asking);
    // m_saving is set only after the confirmation, so another press can have started a save while
    // this one was waiting; the second check stops a duplicate request.
    if (!self || !confirmed || !self->alive() || self->m_saving)
        co_return;

    self->m_saving = true;
    self->m_error.clear();
    emit self->changed();
    std::shared_ptr<SorvIdRepository> repository = self->m_repository;
    std::optional<SorvIdSettings> saved;
    std::exception_ptr failure;
    try {
        auto changing = repository->change(wanted, current.sorvId);
        saved = co_await std::move(changing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before alive() is asked, so the sheet does not remain in its saving state when the
    // result is no longer wanted.
    self->m_saving = false;
    if (!self->alive()) {
        emit self->changed();
        co_return;
    }
    if (saved) {
        self->m_ui.close(saved);
        co_return;
    }
    QString message;
    bool reload = false;
    // Rethrowing the stored exception lets the catch clauses choose the message by type, outside
    // the handler that caught it.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        const std::optional<qint64> code = e.code();
        if (code == 40901 || code == 40904) {
            reload = true;
            message = e.message();
        } else if (e.type() == ApiExceptionType::connection ||
                   e.type() == ApiExceptionType::timeout) {
            message = QStringLiteral(
                "暂时未能确认保存结果，请重试。重复提交不会重复计算修改间隔。");
        } else {
            message = e.message();
        }
    } catch (...) {
        message = QStringLiteral("暂时未能确认保存结果，请稍后重试");
    }
    if (reload) {
        // runLoad() clears m_error when it starts, so the message can only be stored once the
        // reload is over.
        auto reloading = runLoad(self, true);
        co_await std::move(reloading);
        // Says why nothing changed, unless the reload itself failed.
        if (self && self->m_error.isEmpty() && !message.isEmpty()) {
            self->m_error = message;
            emit self->changed();
        }
        co_return;
    }
    // Nothing has been awaited on this path since self was last checked.
    self->m_error = message;
    emit self->changed();
}

} // namespace orvat
