/*
 * Shows a form in a text-input bottom sheet and turns what the sheet closes with into an optional
 * reason. The options choose the texts, and ReasonForm builds the reason rows, the note and the
 * buttons from them. A click on a reason or an edit of the note ends in refresh(), which rewrites
 * the note's label and counter and decides whether confirm is enabled. Confirming hands the chosen
 * code and the trimmed note to popOverlay(), and the coroutine awaiting the sheet unpacks them.
 */
#include "community_moderation_reason_sheet.h"

#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/input/orvat_text_controller.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/overlay/text_input_bottom_sheet.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/utils/grapheme_count.h"

#include <QAbstractTextDocumentLayout>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <any>
#include <cmath>

namespace orvat {

namespace {

// Counted with graphemeCount() and cut with leadingGraphemes(), not with QString::size(), so the
// counter and the limit use the same unit.
constexpr int noteMaxCharacters = 500;
constexpr int noteMinLines = 2;
constexpr int noteMaxLines = 4;
constexpr int fieldPadding = 12;
const OrvatTextStyle headingStyle{15, 700, OrvatColors::text};
const OrvatTextStyle reasonStyle{15, 400, OrvatColors::text};

// The whole row is the click target, not only the label.
class ReasonRow final : public QRadioButton
{
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

// No choice yet reads as optional; the wording turns to required once a code that needs a note is
// selected.
QString noteLabelFor(const std::optional<QString> &code)
{
    return code && communityModerationReasonNeedsNote(*code) ? QStringLiteral("处理说明（必填）")
                                                             : QStringLiteral("处理说明（选填）");
}

// The sheet's content: the reasons, the note and the two buttons. What it
// closes the sheet with is a CommunityModerationReason.
class ReasonForm final : public QWidget
{
public:
    ReasonForm(QWidget *sheet, OrvatTextController *controller,
               const CommunityModerationReasonSheetOptions &options)
        : QWidget(sheet)
        , m_controller(controller)
    {
        setObjectName(QStringLiteral("community-moderation-reason-sheet"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 16, 20, 16);
        column->setSpacing(6);

        // Each text falls back on its own: with hide set and only a title given, the custom title
        // stands above the default hide description.
        const QString title = !options.title.isEmpty()
                                  ? options.title
                                  : (options.hide ? QStringLiteral("临时隐藏并提交平台")
                                                  : QStringLiteral("交由平台判断"));
        const QString description =
            !options.description.isEmpty()
                ? options.description
                : (options.hide
                       ? QStringLiteral("内容将暂时停止公开展示，由平台审核后决定是否恢复。")
                       : QStringLiteral("内容保持当前状态，由平台作出最终处理。"));
        QLabel *heading = orvatTextLabel(title, OrvatTextStyles::titleMedium, this);
        heading->setObjectName(QStringLiteral("community-moderation-reason-title"));
        heading->setAccessibleName(title);
        column->addWidget(heading);
        QLabel *about = orvatTextLabel(description, OrvatTextStyles::bodySmall, this);
        about->setObjectName(QStringLiteral("community-moderation-reason-description"));
        column->addWidget(about);
        column->addSpacing(4);

        m_group = new QButtonGroup(this);
        m_group->setExclusive(true);
        // Ten rows packed tight, so the sheet fits a phone-sized window unscrolled.
        auto *rows = new QVBoxLayout;
        rows->setSpacing(0);
        column->addLayout(rows);
        const QList<ReportReason> &reasons = communityModerationReasons();
        for (int i = 0; i < reasons.size(); ++i) {
            auto *radio = new ReasonRow(reasons[i].label, this);
            radio->setObjectName(QStringLiteral("community-moderation-reason-") + reasons[i].code);
            radio->setAccessibleName(reasons[i].label);
            radio->setFont(reasonStyle.font());
            radio->setMinimumHeight(34);
            radio->setCursor(Qt::PointingHandCursor);
            // The button id is the reason's index in communityModerationReasons(); selectedCode()
            // uses it to look the code up again, so both must go by the same list order.
            m_group->addButton(radio, i);
            rows->addWidget(radio);
        }

        column->addSpacing(4);
        m_noteLabel = orvatTextLabel(noteLabelFor(std::nullopt), headingStyle, this);
        m_noteLabel->setObjectName(QStringLiteral("community-moderation-reason-note-label"));
        column->addWidget(m_noteLabel);
        m_note = new QPlainTextEdit(this);
        m_note->setObjectName(QStringLiteral("community-moderation-reason-note"));
        // Tab moves on to the buttons instead of typing a tab character, so the form can be walked
        // through with the keyboard.
        m_note->setTabChangesFocus(true);
        m_note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_noteBox = new OrvatInputField(
            m_note, orvatInputDecoration(QStringLiteral("请说明具体问题，便于平台审核")), this);
        m_controller->attach(m_note);
        // noteEdited() uses the counter and the confirm button, which are created further down, so
        // nothing between here and their creation may change the note's text.
        connect(m_note, &QPlainTextEdit::textChanged, this, [this] { noteEdited(); });
        column->addWidget(m_noteBox);
        m_counter = orvatTextLabel(QString(), OrvatTextStyles::bodySmall, this);
        m_counter->setObjectName(QStringLiteral("community-moderation-reason-counter"));
        m_counter->setAlignment(Qt::AlignRight);
        column->addWidget(m_counter);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        m_cancel = new QPushButton(QStringLiteral("取消"), this);
        m_cancel->setObjectName(QStringLiteral("community-moderation-reason-cancel"));
        OrvatTheme::applyButtonVariant(m_cancel, OrvatButtonVariant::Outlined);
        const QString confirmLabel =
            options.confirmLabel.isEmpty() ? QStringLiteral("确认提交") : options.confirmLabel;
        m_confirm = new QPushButton(confirmLabel, this);
        m_confirm->setObjectName(QStringLiteral("community-moderation-reason-confirm"));
        OrvatTheme::applyButtonVariant(m_confirm, OrvatButtonVariant::Filled);
        buttons->addWidget(m_cancel, 1);
        buttons->addWidget(m_confirm, 1);
        column->addSpacing(4);
        column->addLayout(buttons);

        connect(m_cancel, &QPushButton::clicked, this, [this] { popOverlay(m_cancel); });
        connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
        // idClicked reports clicks, not setChecked(); code that selects a row itself would have to
        // call refresh() too.
        connect(m_group, &QButtonGroup::idClicked, this, [this](int) { refresh(); });
        // Sets the first height and state by hand, since neither signal has fired yet: the field
        // gets its two-line minimum if the note is empty, and confirm starts disabled because no
        // row is checked.
        fitNoteHeight();
        refresh();
    }

private:
    // checkedId() is -1 while no row is checked, which becomes nullopt here rather than an index
    // for at().
    std::optional<QString> selectedCode() const
    {
        const int id = m_group->checkedId();
        if (id < 0)
            return std::nullopt;
        return communityModerationReasons().at(id).code;
    }

    // A note of nothing but whitespace counts as no note, both for the requirement in canConfirm()
    // and in the result.
    std::optional<QString> trimmedNote() const
    {
        const QString note = m_note->toPlainText().trimmed();
        if (note.isEmpty())
            return std::nullopt;
        return note;
    }

    // A reason must be chosen, and the note may be missing only if that reason does not need one.
    bool canConfirm() const
    {
        const std::optional<QString> code = selectedCode();
        if (!code)
            return false;
        return !communityModerationReasonNeedsNote(*code) || trimmedNote().has_value();
    }

    void refresh()
    {
        const QString label = noteLabelFor(selectedCode());
        m_noteLabel->setText(label);
        // Named by the label above it, which says whether it is required.
        m_note->setAccessibleName(label);
        // Counts the text as typed, not trimmed: three spaces show 3/500, yet they do not satisfy
        // a reason that needs a note.
        const QString counter = QStringLiteral("%1/%2")
                                    .arg(graphemeCount(m_note->toPlainText()))
                                    .arg(noteMaxCharacters);
        m_counter->setText(counter);
        m_note->setAccessibleDescription(QStringLiteral("已输入 ") + counter);
        m_confirm->setEnabled(canConfirm());
    }

    // Runs on each change of the note. A text over the limit is cut here, and that cut triggers a
    // nested call which finds nothing left to drop and does the resizing and refreshing.
    void noteEdited()
    {
        const QString text = m_note->toPlainText();
        const QString kept = leadingGraphemes(text, noteMaxCharacters);
        if (kept.size() < text.size()) {
            // Past the limit: what does not fit is dropped from the end.
            QTextCursor cursor(m_note->document());
            // The length of the kept text serves as a document position because both count UTF-16
            // units, with a line break taking one in each.
            cursor.setPosition(int(kept.size()));
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            return; // the removal reports the change again
        }
        fitNoteHeight();
        refresh();
    }

    // Lets the field grow with its text from two lines to four; beyond that the note scrolls
    // inside it.
    void fitNoteHeight()
    {
        // The document layout of a QPlainTextEdit gives its height in lines, not pixels, and
        // wrapped lines count too. That is why the value is clamped as a line count and multiplied
        // by the line spacing below.
        const qreal lines = m_note->document()->documentLayout()->documentSize().height();
        const int shown = std::clamp(int(std::ceil(lines)), noteMinLines, noteMaxLines);
        const int lineHeight = QFontMetrics(m_note->font()).lineSpacing();
        // With three lines and a line spacing of 20 this is 3 * 20 + 2 * 12 + 4 = 88 pixels. The
        // height is fixed on the surrounding field, not on the editor.
        m_noteBox->setFixedHeight(shown * lineHeight + 2 * fieldPadding + 4);
    }

    void confirm()
    {
        // Keeps the dereference of selectedCode() below valid even if this is reached while the
        // button should be disabled.
        if (!canConfirm())
            return;
        popOverlay(m_confirm, CommunityModerationReason{*selectedCode(), trimmedNote()});
    }

    // Handed in by the sheet builder and attached to the note; the form neither creates nor
    // deletes it.
    OrvatTextController *m_controller = nullptr;
    QButtonGroup *m_group = nullptr;
    QLabel *m_noteLabel = nullptr;
    QPlainTextEdit *m_note = nullptr;
    OrvatInputField *m_noteBox = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
};

} // namespace

// The options are taken by value, so they live in the coroutine's frame while the sheet is open,
// and the builder carries its own copy.
QCoro::Task<std::optional<CommunityModerationReason>>
showCommunityModerationReason(QWidget *context, CommunityModerationReasonSheetOptions options)
{
    TextInputSheetBuilder builder = [options](QWidget *sheet, OrvatTextController *controller) {
        return new ReasonForm(sheet, controller, options);
    };
    auto showing = showTextInputBottomSheet(context, std::move(builder), OrvatColors::surface);
    const std::any answer = co_await std::move(showing);
    // The pointer form of any_cast gives null instead of throwing when the answer is empty or of
    // another type. The type here must stay exactly the one confirm() passes, or a confirmed
    // reason would be taken for a dismissal.
    if (const auto *reason = std::any_cast<CommunityModerationReason>(&answer))
        co_return *reason;
    co_return std::nullopt;
}

} // namespace orvat
