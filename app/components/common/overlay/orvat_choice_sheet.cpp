/*
 * Builds a bottom sheet with one row per label and resolves with the index of the row that was
 * clicked. The coroutine at the end makes the body, wraps it in a sheet and awaits the overlay. A
 * clicked row passes its index to popOverlay, and the awaited result is read back as an optional
 * int. The rows keep no link to each other: the arrow keys find the neighbours through the shared
 * parent widget. Once the sheet is presented it asks the body which row should start with the
 * focus.
 */
#include "orvat_choice_sheet.h"

#include "app/components/common/text/orvat_label.h"
#include "content_fit_scroll_area.h"
#include "app/components/common/buttons/focus_row_button.h"
#include "app/components/common/detail/orvat_status_glyphs.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/button_keyboard_support.h"
#include "orvat_bottom_sheet.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int rowHeight = 56;
constexpr int sideInset = 20;
constexpr int markSide = 22;
constexpr int handleAreaHeight = 24;
// In an area 800 high the sheet grows to at most 600; the rows that don't fit are reached by
// scrolling.
constexpr qreal maxHeightFraction = 0.75;

// One option: its label and a trailing mark. Up and Down move to the
// neighbouring rows; Enter or Space chooses.
class ChoiceRow : public FocusRowButton
{
public:
    ChoiceRow(const QString &label, bool selected, QWidget *parent)
        : FocusRowButton(parent)
    {
        // The button keeps the whole label; paintEvent shortens only what is drawn.
        setText(label);
        // Checkable so assistive technology reads the mark; clicking chooses
        // rather than toggles (see nextCheckState).
        setCheckable(true);
        // Has to follow setCheckable(true), since Qt ignores setChecked() on a button that isn't
        // checkable.
        setChecked(selected);
        // Tab reaches the row, while a mouse click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test
        // in paintEvent depends on.
        setAttribute(Qt::WA_Hover);
        setFixedHeight(rowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        installButtonKeyboardSupport(this);
    }

    QSize sizeHint() const override { return {240, rowHeight}; }

protected:
    // Qt calls this on a click, and the default would flip the check mark. Left empty, the mark
    // stays as constructed while clicked() is still emitted.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The first match wins: a pressed row hides the focus tint, and a focused row hides the
        // hover tint.
        if (isDown())
            painter.fillRect(rect(), OrvatColors::withOpacity(OrvatColors::text, 0.06));
        else if (focusRingShown())
            painter.fillRect(rect(), OrvatColors::brandTint);
        else if (underMouse())
            painter.fillRect(rect(), OrvatColors::pageBackground);

        // The mark is centred vertically at the right inset. In a row 400 wide it starts at x =
        // 400 - 20 - 22 = 358 and y = (56 - 22) / 2 = 17.
        const QRectF mark(width() - sideInset - markSide, (height() - markSide) / 2.0, markSide,
                          markSide);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(OrvatColors::brand);
            painter.drawEllipse(mark);
            // Insetting by 4 on each side leaves a 14 by 14 box for the glyph inside the 22 pixel
            // disc.
            paintOrvatStatusGlyph(painter, OrvatStatusGlyph::Check, mark.adjusted(4, 4, -4, -4),
                                  Qt::white, 2.8);
        } else {
            painter.setPen(QPen(OrvatColors::outline, 2));
            painter.setBrush(Qt::NoBrush);
            // A pen 2 wide straddles its path, so pulling the circle in by 1 keeps its outer edge
            // the same size as the filled disc.
            painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
        }

        const QFont font = orvatFont(16, isChecked() ? 500 : 400);
        painter.setFont(font);
        painter.setPen(OrvatColors::text);
        // Ends 12 pixels before the mark. In a row 400 wide the box is 358 - 12 - 20 = 326 wide
        // and runs from x = 20 to 346.
        const QRect textBox(sideInset, 0, int(mark.left()) - 12 - sideInset, height());
        // Measured with the font that is painted, because the heavier weight of a checked row
        // takes more room.
        const QString text =
            QFontMetrics(font).elidedText(this->text(), Qt::ElideRight, textBox.width());
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    // Moves the focus by `step` rows and stops at the ends instead of wrapping. With three rows, a
    // step of 1 from index 2 clamps 3 back to 2. It returns true even when the focus stays put.
    bool moveFocusBy(int step) override
    {
        const QList<ChoiceRow *> rows = siblings();
        const qsizetype here = rows.indexOf(this);
        // The row is among its own siblings, so the list isn't empty and the upper bound doesn't
        // fall below the lower one, which std::clamp requires.
        const qsizetype target = std::clamp<qsizetype>(here + step, 0, rows.size() - 1);
        if (target >= 0 && target < rows.size())
            rows.at(target)->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    // Returns the rows in the order they were created, which is their order from top to bottom
    // because the body builds them in a single loop.
    QList<ChoiceRow *> siblings() const
    {
        QList<ChoiceRow *> rows;
        // The dividers are children of the same parent and are filtered out here. dynamic_cast is
        // used because qobject_cast needs the Q_OBJECT macro, which ChoiceRow doesn't declare.
        for (QObject *child : parentWidget()->children()) {
            if (auto *row = dynamic_cast<ChoiceRow *>(child))
                rows << row;
        }
        return rows;
    }
};

// A line one pixel high, inset on both sides to line up with the label's left edge and the mark's
// right edge.
class RowDivider : public QWidget
{
public:
    explicit RowDivider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(sideInset, 0, width() - 2 * sideInset, 1), OrvatColors::outline);
    }
};

class DragHandle : public QWidget
{
public:
    explicit DragHandle(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("orvat-sheet-drag-handle"));
        setFixedHeight(handleAreaHeight);
        // The handle only draws; a press on it goes to the widget beneath as if the handle weren't
        // there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::outline);
        // A bar of 36 by 4 whose radius of 2, half its height, makes the ends round. In a sheet
        // 400 wide it starts at x = 182.
        painter.drawRoundedRect(QRectF((width() - 36) / 2.0, 10, 36, 4), 2, 2);
    }
};

// Stacks the handle, an optional title and the scrolling list. The handle and title sit outside
// the scroll area, so they stay in place while the rows move.
class ChoiceSheetBody : public QWidget
{
public:
    ChoiceSheetBody(const QString &title, const QStringList &labels,
                    const std::vector<bool> &selected)
    {
        setObjectName(QStringLiteral("orvat-choice-sheet"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 8);
        column->setSpacing(0);
        column->addWidget(new DragHandle(this));
        // Without a title no label is added, so the list follows the handle directly.
        if (!title.isEmpty()) {
            auto *label = new OrvatLabel(title, this);
            label->setObjectName(QStringLiteral("orvat-choice-sheet-title"));
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            label->setFont(orvatFont(17, 700));
            label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                     .arg(OrvatColors::text.name()));
            label->setContentsMargins(sideInset, 2, sideInset, 14);
            column->addWidget(label);
        }

        // Has no parent at first; the scroll area takes ownership in setWidget() below.
        auto *list = new QWidget;
        list->setObjectName(QStringLiteral("orvat-choice-list"));
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (qsizetype i = 0; i < labels.size(); ++i) {
            if (i > 0)
                rows->addWidget(new RowDivider(list));
            // A `selected` shorter than `labels` leaves the remaining rows unmarked: with three
            // labels and one flag, rows 1 and 2 count as false. More than one row may be marked.
            const bool marked = std::size_t(i) < selected.size() && selected[std::size_t(i)];
            auto *row = new ChoiceRow(labels.at(i), marked, list);
            row->setObjectName(QStringLiteral("orvat-choice-%1").arg(i));
            // Converted to int, the type showChoiceSheetRows reads the result as, and captured by
            // value because the loop is over when the click comes.
            const int index = int(i);
            QObject::connect(row, &QAbstractButton::clicked, row,
                             [row, index] { popOverlay(row, index); });
            rows->addWidget(row);
            m_rows << row;
        }

        auto *scroll = new ContentFitScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        // The list follows the viewport's width, so the rows stretch and no horizontal bar is
        // needed.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(list);
        // Has to come after setWidget(), which switches the fill on for the widget it is given.
        list->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
    }

    // Picks the first marked row, or the first row when none is marked. Without rows it returns
    // null, which presented() checks for.
    QAbstractButton *initialRow() const
    {
        for (QAbstractButton *row : m_rows) {
            if (row->isChecked())
                return row;
        }
        return m_rows.isEmpty() ? nullptr : m_rows.front();
    }

private:
    QList<QAbstractButton *> m_rows;
};

class ChoiceSheet : public OrvatBottomSheet
{
public:
    explicit ChoiceSheet(ChoiceSheetBody *body)
        : OrvatBottomSheet(body)
        , m_body(body)
    {
        setMaxHeightFraction(maxHeightFraction);
    }

protected:
    void presented() override
    {
        if (QAbstractButton *row = m_body->initialRow())
            row->setFocus(Qt::OtherFocusReason);
    }

private:
    // Kept with its own type so that presented() can call initialRow(); this class doesn't delete
    // it.
    ChoiceSheetBody *m_body;
};

} // namespace

namespace detail {

// The title, labels and flags are taken by value, so they live in the coroutine's own frame and
// don't depend on the caller's objects. A dismissed sheet gives an empty result, which becomes an
// empty optional.
QCoro::Task<std::optional<int>> showChoiceSheetRows(const QWidget *context, QString title,
                                                    QStringList labels, std::vector<bool> selected)
{
    auto *sheet = new ChoiceSheet(new ChoiceSheetBody(title, labels, selected));
    const std::any result = co_await showOrvatBottomSheet(context, sheet);
    co_return resultAs<int>(result);
}

} // namespace detail

} // namespace orvat
