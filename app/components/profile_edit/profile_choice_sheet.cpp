/*
 * Lets the user pick one of several options in a bottom sheet and returns the picked code to an
 * awaiting caller. showProfileChoiceSheet() wraps a ProfileChoiceSheet in a ChoiceBottomSheet and
 * waits for the overlay's answer. The rows form an exclusive button group whose ids are indexes
 * into the options, and that is how selectedCode() gets from the checked row back to its code.
 * Checking a row closes nothing; the confirm button pops the overlay with the code, or without a
 * value if no row is checked.
 */
#include "profile_choice_sheet.h"

#include "app/components/common/buttons/focus_row_button.h"
#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/components/common/overlay/content_fit_scroll_area.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/widgets/button_keyboard_support.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <any>

namespace orvat {

namespace {

constexpr int kRowHeight = 52;
constexpr int kSideInset = 20;
constexpr int kMarkSide = 20;
constexpr qreal kMaxHeightFraction = 0.75;
// Up to this many rows are shown in full, 6 * 52 = 312 pixels; longer lists may scroll.
constexpr int kUnscrolledRows = 6;

// An option row that paints itself: a background for focus or hover, the label, and a check mark
// when chosen. It has no Q_OBJECT macro, so it is found by dynamic_cast and not by qobject_cast.
class ChoiceRow final : public FocusRowButton
{
public:
    ChoiceRow(const QString &label, QWidget *parent)
        : FocusRowButton(parent)
    {
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(kRowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        installButtonKeyboardSupport(this);
    }

    QSize sizeHint() const override { return {240, kRowHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Focus wins over hover when a row has both.
        if (focusRingShown())
            painter.fillRect(rect(), OrvatColors::brandTint);
        else if (underMouse())
            painter.fillRect(rect(), OrvatColors::pageBackground);
        // In a row 240 wide the mark starts at x 200 and y 16.
        const QRectF mark(width() - kSideInset - kMarkSide, (height() - kMarkSide) / 2.0,
                          kMarkSide, kMarkSide);
        if (isChecked())
            paintOrvatStatusGlyph(painter, OrvatStatusGlyph::Check, mark, OrvatColors::brand, 2.4);
        const QFont font = orvatFont(16, isChecked() ? 700 : 400);
        painter.setFont(font);
        painter.setPen(isChecked() ? OrvatColors::brand : OrvatColors::text);
        // Room for the mark is kept on unchecked rows too, so the label box doesn't change with
        // the choice: at width 240 it is 200 - 12 - 20 = 168 wide.
        const QRect box(kSideInset, 0, int(mark.left()) - 12 - kSideInset, height());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(text(), Qt::ElideRight, box.width()));
    }

    // Moves the focus by step among the sibling rows and leaves the checked row as it is.
    bool moveFocusBy(int step) override
    {
        QList<ChoiceRow *> rows;
        // Children come in creation order, which is the order shown. The cast skips the list's
        // layout, which is a child as well.
        for (QObject *child : parentWidget()->children()) {
            if (auto *row = dynamic_cast<ChoiceRow *>(child))
                rows << row;
        }
        // Stops at the ends instead of wrapping: a step of -1 on the first row stays there. The
        // list holds at least this row, so the upper bound is not negative.
        const qsizetype target =
            std::clamp<qsizetype>(rows.indexOf(this) + step, 0, rows.size() - 1);
        if (target >= 0 && target < rows.size())
            rows.at(target)->setFocus(Qt::TabFocusReason);
        return true;
    }
};

class ChoiceBottomSheet final : public OrvatBottomSheet
{
public:
    explicit ChoiceBottomSheet(ProfileChoiceSheet *body)
        : OrvatBottomSheet(body)
        , m_body(body)
    {
        setMaxHeightFraction(kMaxHeightFraction);
    }

protected:
    // Puts the focus on the checked row, or on the first one when nothing is checked, so the
    // keyboard starts from the current choice.
    void presented() override
    {
        const QList<QAbstractButton *> rows = m_body->rows();
        const auto checked =
            std::find_if(rows.begin(), rows.end(), [](QAbstractButton *r) { return r->isChecked(); });
        if (checked != rows.end())
            (*checked)->setFocus(Qt::OtherFocusReason);
        else if (!rows.isEmpty())
            rows.front()->setFocus(Qt::OtherFocusReason);
    }

private:
    ProfileChoiceSheet *m_body;
};

} // namespace

ProfileChoiceSheet::ProfileChoiceSheet(const QString &title, const QList<ProfileChoice> &options,
                                       const QString &current, QWidget *parent)
    : QWidget(parent)
    , m_options(options)
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("profile-choice-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20, 0, 20);
    column->setSpacing(8);

    auto *heading = new OrvatLabel(title, this);
    heading->setObjectName(QStringLiteral("profile-choice-sheet-title"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setFont(OrvatTextStyles::titleMedium.font());
    column->addWidget(heading);

    // Made without a parent because the scroll area takes ownership in setWidget() below.
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    m_group->setExclusive(true);
    for (qsizetype i = 0; i < options.size(); ++i) {
        auto *row = new ChoiceRow(options[i].label, list);
        row->setObjectName(QStringLiteral("profile-choice-") + options[i].code);
        // If no code equals the current one, no row starts checked, and confirming at once returns
        // no value.
        row->setChecked(options[i].code == current);
        // The index is the button's id; selectedCode() relies on it, so m_options must keep this
        // order.
        m_group->addButton(row, int(i));
        rows->addWidget(row);
    }
    auto *scroll = new ContentFitScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the scroll area out of the focus chain, so focus goes to the rows and the confirm
    // button.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    scroll->setWidget(list);
    // A short list never scrolls: all of it is asked for.
    if (options.size() <= kUnscrolledRows) {
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With 4 options this asks for 208 pixels, which the rows fill exactly, as the list has no
        // margins or spacing.
        scroll->setMinimumHeight(int(options.size()) * kRowHeight);
    }
    column->addWidget(scroll, 1);

    m_confirm = new QPushButton(QStringLiteral("确定"), this);
    m_confirm->setObjectName(QStringLiteral("profile-choice-sheet-confirm"));
    OrvatTheme::applyButtonVariant(m_confirm, OrvatButtonVariant::Filled);
    auto *buttonRow = new QVBoxLayout;
    buttonRow->setContentsMargins(20, 4, 20, 0);
    buttonRow->addWidget(m_confirm);
    column->addLayout(buttonRow);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        const QString code = selectedCode();
        // An empty code means no choice, so an option needs a non-empty code to be returned.
        if (code.isEmpty())
            popOverlay(m_confirm);
        else
            popOverlay(m_confirm, code);
    });
}

QList<QAbstractButton *> ProfileChoiceSheet::rows() const
{
    return m_group->buttons();
}

QString ProfileChoiceSheet::selectedCode() const
{
    const int id = m_group->checkedId();
    // checkedId() is -1 when no row is checked, which gives the empty string.
    return id >= 0 && id < m_options.size() ? m_options[id].code : QString();
}

QCoro::Task<std::optional<QString>> showProfileChoiceSheet(const QWidget *context, QString title,
                                                           QList<ProfileChoice> options,
                                                           QString current)
{
    auto *sheet = new ChoiceBottomSheet(new ProfileChoiceSheet(title, options, current));
    auto showing = showOrvatBottomSheet(context, sheet);
    const std::any answer = co_await std::move(showing);
    // The pointer form of any_cast gives null instead of throwing. It matches a QString exactly,
    // so the confirm button has to pop that type; a sheet closed without one yields nullopt.
    if (const auto *code = std::any_cast<QString>(&answer))
        co_return *code;
    co_return std::nullopt;
}

} // namespace orvat
