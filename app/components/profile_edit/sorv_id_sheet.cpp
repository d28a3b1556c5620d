/*
 * Builds the bottom sheet in which a Sorv number is viewed, copied and changed, and the dialog
 * that confirms a change. The text controller feeds each edit into the sheet state, the state
 * announces its changes, and the form then redraws itself wholly from the state. In the other
 * direction the state calls back through its UI interface to ask for confirmation or to close.
 * Closing pops the overlay with or without a value, and the awaiting coroutine turns that std::any
 * into an optional result.
 */
#include "sorv_id_sheet.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/input/orvat_text_controller.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/text_input_bottom_sheet.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/viewmodels/profile_edit/sorv_id_sheet_state.h"
#include "framework/async/spawn.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <any>

namespace orvat {

namespace {

// Labels start empty; refresh() writes their text later. The key becomes the object name.
QLabel *textLabel(const QString &key, const OrvatTextStyle &style, QWidget *parent)
{
    QLabel *label = orvatTextLabel(QString(), style, parent);
    label->setObjectName(key);
    return label;
}

// The content of the sheet and, through private inheritance, the SorvIdSheetUi that its own state
// object talks to. It keeps no settings or busy flag itself, only widgets, so a new rule about
// what is shown belongs in refresh().
class SorvIdForm final : public QWidget, private SorvIdSheetUi
{
public:
    // The state receives *this as its UI while the widget pointers are still null. All widgets
    // therefore have to exist before anything makes the state report back, which is why signals
    // are wired and loading starts only at the end of the constructor.
    SorvIdForm(QWidget *sheet, OrvatTextController *controller,
               std::shared_ptr<SorvIdRepository> repository, std::function<bool()> stillCurrent)
        : QWidget(sheet)
        , m_controller(controller)
        , m_state(new SorvIdSheetState(std::move(repository), *this, std::move(stillCurrent), this))
    {
        setObjectName(QStringLiteral("sorv-id-sheet"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);

        m_title =
            textLabel(QStringLiteral("sorv-id-sheet-title"), OrvatTextStyles::titleMedium, this);
        column->addWidget(m_title);

        m_spinner = new OrvatImageSpinner(OrvatColors::brand, 24, this);
        m_spinner->setObjectName(QStringLiteral("sorv-id-sheet-loading"));
        m_spinner->setAccessibleName(QStringLiteral("加载中"));
        column->addWidget(m_spinner, 0, Qt::AlignHCenter);

        m_fieldRow = new QWidget(this);
        auto *row = new QHBoxLayout(m_fieldRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        m_field = new OrvatInputField(orvatInputDecoration(QStringLiteral("输入你喜欢的 Sorv 号")),
                                      m_fieldRow);
        m_edit = m_field->lineEdit();
        m_edit->setObjectName(QStringLiteral("sorv-id-sheet-field"));
        // From here on the form reads and writes the text through the controller, not through
        // m_edit.
        controller->attach(m_edit);
        row->addWidget(m_field, 1);
        m_copy = new QPushButton(QStringLiteral("复制"), m_fieldRow);
        m_copy->setObjectName(QStringLiteral("sorv-id-sheet-copy"));
        m_copy->setAccessibleName(QStringLiteral("复制 Sorv 号"));
        OrvatTheme::applyButtonVariant(m_copy, OrvatButtonVariant::Text);
        row->addWidget(m_copy);
        column->addWidget(m_fieldRow);

        m_rule = textLabel(QStringLiteral("sorv-id-sheet-rule"), OrvatTextStyles::bodySmall, this);
        column->addWidget(m_rule);
        m_note = textLabel(QStringLiteral("sorv-id-sheet-note"), OrvatTextStyles::bodySmall, this);
        column->addWidget(m_note);
        m_error = textLabel(QStringLiteral("sorv-id-sheet-error"),
                            OrvatTextStyles::bodySmall.withColor(OrvatColors::error), this);
        column->addWidget(m_error);

        m_button = new QPushButton(this);
        m_button->setObjectName(QStringLiteral("sorv-id-sheet-button"));
        OrvatTheme::applyButtonVariant(m_button, OrvatButtonVariant::Filled);
        column->addWidget(m_button);

        connect(m_copy, &QPushButton::clicked, this, [this] { copy(); });
        connect(m_button, &QPushButton::clicked, this, [this] { press(); });
        connect(m_edit, &QLineEdit::returnPressed, this, [this] { press(); });
        // Edits flow from the controller into the state; inputReset below is the way back, for
        // when the state replaces the text itself.
        connect(controller, &OrvatTextController::changed, this,
                [this] { m_state->setInput(m_controller->text()); });
        connect(m_state, &SorvIdSheetState::inputReset, this,
                [this](const QString &text) { m_controller->setText(text); });
        connect(m_state, &SorvIdSheetState::changed, this, [this] { refresh(); });
        // Hands over the text the controller already holds, since no changed signal will announce
        // it. The explicit refresh() gives labels and button their first texts even if setInput()
        // reports nothing, and load() starts last, once every connection can hear it.
        m_state->setInput(controller->text());
        refresh();
        spawn(m_state->load(), QStringLiteral("mine.sorv_id"));
    }

private:
    QCoro::Task<bool> confirmChange(QString sorvId, qint64 cooldownDays) override
    {
        return confirmSorvIdChange(this, std::move(sorvId), cooldownDays);
    }

    // A pop without a value is read by showSorvIdSheet() as no change. The value has to be popped
    // as exactly a SorvIdSettings, because std::any_cast matches the stored type and converts
    // nothing.
    void close(std::optional<SorvIdSettings> saved) override
    {
        if (saved)
            popOverlay(this, *saved);
        else
            popOverlay(this);
    }

    // Shared by the button and the Return key. Return does not pass through the button, so the
    // button's enabled state does not hold it back; the state gets the call either way.
    void press() { spawn(m_state->press(), QStringLiteral("mine.sorv_id")); }

    void copy()
    {
        // Copies the number from the loaded settings, not the text being typed, so a half-edited
        // number does not reach the clipboard. Without settings, or with an empty number, nothing
        // is copied and no toast appears.
        const std::optional<SorvIdSettings> &settings = m_state->settings();
        if (!settings || settings->sorvId.isEmpty())
            return;
        QGuiApplication::clipboard()->setText(settings->sorvId);
        OrvatToast::show(this, QStringLiteral("Sorv 号已复制"), OrvatToastType::Success);
    }

    // Derives every widget's look from the state alone, so it can be run again at any time. While
    // loading, the spinner replaces the field, rule and note, and the button is disabled but stays
    // visible if there are settings. Without settings the field and button are hidden, yet an
    // error still shows.
    void refresh()
    {
        const bool loading = m_state->loading();
        const bool hasSettings = m_state->settings().has_value();
        m_title->setText(m_state->title());
        m_title->setAccessibleName(m_state->title());
        m_spinner->setVisible(loading);
        m_fieldRow->setVisible(!loading && hasSettings);
        m_edit->setReadOnly(m_state->inputReadOnly());
        m_rule->setText(m_state->ruleText());
        m_rule->setVisible(!loading && !m_state->ruleText().isEmpty());
        m_note->setText(m_state->noteText());
        m_note->setVisible(!loading && !m_state->noteText().isEmpty());
        m_error->setText(m_state->error());
        m_error->setVisible(!m_state->error().isEmpty());
        m_button->setText(m_state->buttonText());
        m_button->setAccessibleName(m_state->buttonText());
        m_button->setEnabled(hasSettings && m_state->buttonEnabled() && !loading);
        m_button->setVisible(hasSettings);
        // The field's accessible description carries the error while there is one, otherwise the
        // rule.
        if (!m_state->error().isEmpty())
            m_edit->setAccessibleDescription(m_state->error());
        else
            m_edit->setAccessibleDescription(m_state->ruleText());
    }

    OrvatTextController *m_controller;
    SorvIdSheetState *m_state;
    QLabel *m_title = nullptr;
    OrvatImageSpinner *m_spinner = nullptr;
    QWidget *m_fieldRow = nullptr;
    OrvatInputField *m_field = nullptr;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_copy = nullptr;
    QLabel *m_rule = nullptr;
    QLabel *m_note = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_button = nullptr;
};

} // namespace

QCoro::Task<bool> confirmSorvIdChange(const QWidget *context, QString sorvId, qint64 cooldownDays)
{
    auto *dialog = new OrvatAlertDialog(
        QStringLiteral("确认修改 Sorv 号？"),
        QStringLiteral("新的 Sorv 号为 ") + sorvId + QStringLiteral("。\n修改成功后，") +
            QString::number(cooldownDays) +
            QStringLiteral(
                " 天内不能再次修改。\n好友和聊天记录不受影响，之前保存的二维码仍可使用。"));
    dialog->setObjectName(QStringLiteral("sorv-id-confirm-dialog"));
    dialog->addAction(QStringLiteral("再想想"), false)
        ->setObjectName(QStringLiteral("sorv-id-confirm-cancel"));
    dialog->addAction(QStringLiteral("确认修改"), true)
        ->setObjectName(QStringLiteral("sorv-id-confirm-accept"));
    auto showing = showOrvatDialog(context, dialog);
    const std::any answer = co_await std::move(showing);
    // A dialog that closes without a bool gives a null pointer here and counts as a refusal, so
    // only the accept action's true confirms.
    const bool *confirmed = std::any_cast<bool>(&answer);
    co_return confirmed != nullptr &&*confirmed;
}

QCoro::Task<std::optional<SorvIdSettings>>
showSorvIdSheet(const QWidget *context, std::shared_ptr<SorvIdRepository> repository,
                std::function<bool()> stillCurrent)
{
    // Captures copies, so the repository and the check stay usable for as long as the builder is
    // kept; the form is then given copies of its own.
    TextInputSheetBuilder builder = [repository, stillCurrent](QWidget *sheet,
                                                               OrvatTextController *controller) {
        return new SorvIdForm(sheet, controller, repository, stillCurrent);
    };
    TextInputSheetOptions options;
    options.cornerRadius = 20;
    // Black at alpha 0x8A, 138 of 255, which darkens what lies behind by about 54 percent.
    options.barrierColor = QColor(0, 0, 0, 0x8A);
    auto showing =
        showTextInputBottomSheet(context, std::move(builder), OrvatColors::surface, options);
    const std::any answer = co_await std::move(showing);
    if (const auto *saved = std::any_cast<SorvIdSettings>(&answer))
        co_return *saved;
    co_return std::nullopt;
}

} // namespace orvat
