#pragma once

#include "app/api/mine/sorv_id_repository.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// "2026年3月5日 09:07" in `zone`.
QString sorvIdNextChangeText(const QDateTime &at, const QTimeZone &zone = QTimeZone::systemTimeZone());

// What the Sorv number sheet asks of its widgets.
class SorvIdSheetUi
{
public:
    virtual ~SorvIdSheetUi() = default;
    // "确认修改 Sorv 号？": true for "确认修改".
    virtual QCoro::Task<bool> confirmChange(QString sorvId, qint64 cooldownDays) = 0;
    // Closes the sheet, with the new settings after a change.
    virtual void close(std::optional<SorvIdSettings> saved) = 0;
};

// The Sorv number sheet without widgets: the settings read on open, the
// rule checked before any request, the confirmation, and the change sent with
// the number the user saw. A number taken or changed elsewhere reloads the
// settings and keeps what the user typed.
class SorvIdSheetState : public QObject
{
    Q_OBJECT
public:
    // `stillCurrent` is asked after every wait: once it answers false the
    // sheet applies nothing more.
    SorvIdSheetState(std::shared_ptr<SorvIdRepository> repository, SorvIdSheetUi &ui,
                     std::function<bool()> stillCurrent, QObject *parent = nullptr);
    ~SorvIdSheetState() override;

    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    QString error() const { return m_error; }
    const std::optional<SorvIdSettings> &settings() const { return m_settings; }
    bool canChange() const { return m_settings && m_settings->canChange; }
    QString input() const { return m_input; }
    void setInput(const QString &text) { m_input = text; }

    QString title() const;
    // The rule and the cooldown while a change is allowed, else when the next
    // one is.
    QString ruleText() const;
    QString noteText() const;
    QString buttonText() const;
    bool buttonEnabled() const;
    bool inputReadOnly() const { return !canChange() || m_saving; }

    QCoro::Task<> load(bool keepInput = false);
    // "保存", or "我知道了" when no change is allowed.
    QCoro::Task<> press();

signals:
    void changed();
    // The field should show `text` (the current number after a load).
    void inputReset(const QString &text);

private:
    using Self = QPointer<SorvIdSheetState>;

    static QCoro::Task<> runLoad(Self self, bool keepInput);
    static QCoro::Task<> runSave(Self self);
    bool alive() const { return !m_stillCurrent || m_stillCurrent(); }

    std::shared_ptr<SorvIdRepository> m_repository;
    SorvIdSheetUi &m_ui;
    std::function<bool()> m_stillCurrent;
    std::optional<SorvIdSettings> m_settings;
    QString m_input;
    QString m_error;
    bool m_loading = false;
    bool m_saving = false;
};

} // namespace orvat
