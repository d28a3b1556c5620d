/*
 * Edits one profile text field in a bottom sheet and hands back the trimmed text, or nothing when
 * the sheet closes without a confirmed text. The field's rules choose between a one-line and a
 * multi-line editor, and both write into the controller that the sheet supplies. The controller's
 * change signal leads to edited(), which enforces the length limit before it refreshes the
 * counter, the confirm button and the height. A confirmed text leaves as std::optional<QString>
 * inside a std::any, and the waiting coroutine unpacks that same type.
 */
#include "profile_text_sheet.h"

#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/input/orvat_text_controller.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/overlay/text_input_bottom_sheet.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/utils/grapheme_count.h"
#include "app/viewmodels/profile_edit/profile_edit_form.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <any>
#include <cmath>

namespace orvat {

namespace {

struct TextSheetRules
{
    QString title;
    QString hint;
    int maxGraphemes;
    bool multiLine;
    bool emptyAllowed;
    QString key;
};

// Every field other than nickname gets the bio rules, so a further ProfileTextField value needs
// its own branch here.
TextSheetRules rulesFor(ProfileTextField field)
{
    if (field == ProfileTextField::nickname)
        return {QStringLiteral("修改昵称"), QStringLiteral("请输入昵称"),
                kProfileNicknameMaxGraphemes, false, false, QStringLiteral("nickname")};
    return {QStringLiteral("修改简介"), QStringLiteral("介绍一下自己"), kProfileBioMaxGraphemes, true,
            true, QStringLiteral("bio")};
}

// These two bound the visible height of the multi-line editor, not how many lines can be typed.
constexpr int kMinLines = 4;
constexpr int kMaxLines = 6;
constexpr int kFieldPadding = 12;

class TextEditForm final : public QWidget
{
public:
    // The order matters: edited() uses m_field, m_counter and m_confirm, so the change signal is
    // connected, and edited() first called, after they all exist. The form keeps a plain pointer
    // to the controller and does not delete it.
    TextEditForm(QWidget *sheet, OrvatTextController *controller, TextSheetRules rules)
        : QWidget(sheet)
        , m_controller(controller)
        , m_rules(std::move(rules))
    {
        setObjectName(QStringLiteral("profile-text-sheet-") + m_rules.key);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);

        auto *title = new OrvatLabel(m_rules.title, this);
        title->setObjectName(QStringLiteral("profile-text-sheet-title"));
        title->setFont(OrvatTextStyles::titleMedium.font());
        column->addWidget(title);

        if (m_rules.multiLine) {
            // A non-null m_plain later tells edited() that the height has to follow the text.
            m_plain = new QPlainTextEdit(this);
            m_plain->setObjectName(QStringLiteral("profile-text-sheet-field"));
            // Tab moves on to the buttons instead of putting a tab character into the text.
            m_plain->setTabChangesFocus(true);
            m_plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_field = new OrvatInputField(m_plain, orvatInputDecoration(m_rules.hint), this);
            controller->attach(m_plain);
        } else {
            m_field = new OrvatInputField(orvatInputDecoration(m_rules.hint), this);
            m_line = m_field->lineEdit();
            m_line->setObjectName(QStringLiteral("profile-text-sheet-field"));
            controller->attach(m_line);
            // m_confirm is still null at this point; the lambda reads it when Return is pressed,
            // after the constructor has set it.
            connect(m_line, &QLineEdit::returnPressed, this, [this] {
                if (!trimmed().isEmpty())
                    popOverlay(m_confirm, std::optional<QString>(trimmed()));
            });
        }
        column->addWidget(m_field);

        m_counter = new OrvatLabel(this);
        m_counter->setObjectName(QStringLiteral("profile-text-sheet-counter"));
        m_counter->setAlignment(Qt::AlignRight);
        m_counter->setFont(OrvatTextStyles::bodySmall.font());
        QPalette palette = m_counter->palette();
        palette.setColor(QPalette::WindowText, OrvatColors::secondaryText);
        m_counter->setPalette(palette);
        column->addWidget(m_counter);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        m_cancel = new QPushButton(QStringLiteral("取消"), this);
        m_cancel->setObjectName(QStringLiteral("profile-text-sheet-cancel"));
        OrvatTheme::applyButtonVariant(m_cancel, OrvatButtonVariant::Outlined);
        m_confirm = new QPushButton(QStringLiteral("确定"), this);
        m_confirm->setObjectName(QStringLiteral("profile-text-sheet-confirm"));
        OrvatTheme::applyButtonVariant(m_confirm, OrvatButtonVariant::Filled);
        buttons->addWidget(m_cancel, 1);
        buttons->addWidget(m_confirm, 1);
        column->addLayout(buttons);

        connect(m_cancel, &QPushButton::clicked, this, [this] { popOverlay(m_cancel); });
        connect(m_confirm, &QPushButton::clicked, this, [this] {
            if (canConfirm())
                popOverlay(m_confirm, std::optional<QString>(trimmed()));
        });
        connect(controller, &OrvatTextController::changed, this, [this] { edited(); });
        edited();
    }

private:
    QString trimmed() const { return m_controller->text().trimmed(); }
    // Whitespace alone counts as empty: a nickname of three spaces keeps the button disabled,
    // while a bio of three spaces may be confirmed and comes back as an empty string.
    bool canConfirm() const { return m_rules.emptyAllowed || !trimmed().isEmpty(); }

    // Since the kept text is a prefix, a shorter size means something was cut. With a limit of 20,
    // pasting 23 characters first sets the leading 20 and returns; the change signal then runs
    // this again, nothing is cut, and the counter shows 20/20.
    void edited()
    {
        const QString text = m_controller->text();
        const QString kept = leadingGraphemes(text, m_rules.maxGraphemes);
        if (kept.size() < text.size()) {
            // What does not fit is dropped from the end; the change comes back.
            m_controller->setText(kept);
            return;
        }
        // Counts the text as typed, so leading and trailing spaces use up the limit even though
        // the answer drops them.
        const QString counter = QStringLiteral("%1/%2")
                                    .arg(graphemeCount(text))
                                    .arg(m_rules.maxGraphemes);
        m_counter->setText(counter);
        m_field->editor()->setAccessibleDescription(QStringLiteral("已输入 ") + counter);
        m_confirm->setEnabled(canConfirm());
        if (m_plain)
            fitHeight();
    }

    // The layout of a QPlainTextEdit measures document height in lines, wrapped ones included, not
    // in pixels, hence the multiplication by the line spacing. One line of text still gets the
    // height of 4; nine lines get that of 6 and the editor scrolls. With a spacing of 20, five
    // lines give 5 * 20 + 2 * 12 + 4 = 128.
    void fitHeight()
    {
        const qreal lines = m_plain->document()->documentLayout()->documentSize().height();
        const int shown = std::clamp(int(std::ceil(lines)), kMinLines, kMaxLines);
        const int lineHeight = QFontMetrics(m_plain->font()).lineSpacing();
        m_field->setFixedHeight(shown * lineHeight + 2 * kFieldPadding + 4);
    }

    OrvatTextController *m_controller;
    TextSheetRules m_rules;
    OrvatInputField *m_field = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_plain = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
};

} // namespace

QCoro::Task<std::optional<QString>> showProfileTextSheet(const QWidget *context,
                                                         ProfileTextField field, QString current)
{
    const TextSheetRules rules = rulesFor(field);
    TextInputSheetOptions options;
    // Cutting the stored text up front means the form starts from a text within its limit.
    options.initialText = leadingGraphemes(current, rules.maxGraphemes);
    // The builder carries its own copy of the rules, so it does not depend on when the sheet calls
    // it.
    TextInputSheetBuilder builder = [rules](QWidget *sheet, OrvatTextController *controller) {
        return new TextEditForm(sheet, controller, rules);
    };
    auto showing =
        showTextInputBottomSheet(context, std::move(builder), OrvatColors::surface, options);
    const std::any answer = co_await std::move(showing);
    // The pointer form of any_cast gives null unless the type matches exactly, so both confirming
    // paths must wrap their text in std::optional<QString>. A cleared bio arrives as an empty
    // string, which is distinct from the nullopt of a cancel.
    if (const auto *text = std::any_cast<std::optional<QString>>(&answer))
        co_return *text;
    co_return std::nullopt;
}

} // namespace orvat
