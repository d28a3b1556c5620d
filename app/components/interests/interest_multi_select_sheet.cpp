/*
 * Shows a bottom sheet of interests grouped by category and hands back the chosen ids. m_selection
 * is the one source of truth: a chip's request goes to toggle, which changes the list, and refresh
 * then writes it to the title, count, names, confirm button and chips. The confirm button closes
 * the sheet with the list as its result, which the awaiting function returns. The creator look
 * uses an equal-width grid and a richer header, the standard look a wrapping flow.
 */
#include "interest_multi_select_sheet.h"

#include "app/components/common/layout/wrap_layout.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "framework/routing/pending_result.h"
#include "interest_chip.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace orvat {

namespace InterestSheet {

// Takes off the 16 padding on both sides, then counts how many chips of the minimum width fit with
// gaps of 8. Adding 8 to both sides of the division allows for the last chip having no gap after
// it. At 390 and scale 1 the minimum is 132 and 366 / 140 gives 2; at 600 it is 576 / 140, so 4.
// Two columns are kept even where they fall below the minimum.
int columnsFor(int available, qreal textScale)
{
    const int width = std::max(0, available - 32);
    const qreal minimum = std::max<qreal>(120, 48 + 6 * 14 * textScale);
    const int columns = int(std::floor((width + 8) / (minimum + 8)));
    return std::clamp(columns, 2, 6);
}

// Shares out what the gaps leave: 390 in two columns gives (358 - 8) / 2 = 175. The division drops
// any remainder, which stays free at the right. columns must not be 0; columnsFor returns at least
// 2.
int chipWidthFor(int available, int columns)
{
    const int width = std::max(0, available - 32);
    return std::max(0, (width - 8 * (columns - 1)) / columns);
}

} // namespace InterestSheet

namespace {

constexpr int sidePadding = 16;

QLabel *label(const QString &text, int size, int weight, const QColor &color)
{
    auto *l = new OrvatLabel(text);
    l->setFont(orvatFont(size, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

class Divider : public QWidget
{
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), OrvatColors::outline);
    }
};

// Equal-width chips in as many columns as the width allows (2 to 6), 8 apart
// across and 4 between rows.
class ChipGrid : public QWidget
{
public:
    // Takes ownership by becoming the parent. Nothing is placed here, so chips are added before
    // the grid gets its size; their order in the list is their order on screen.
    void add(InterestChip *chip)
    {
        chip->setParent(this);
        m_chips.append(chip);
    }

    bool hasHeightForWidth() const override { return true; }
    // Rounds the number of rows up: 7 chips in 3 columns make (7 + 2) / 3 = 3 rows and 3 * 36 + 2
    // * 4 = 116. The 32 is added because columnsFor takes the padding off again, while this width
    // is already without it. resizeEvent must use the same column count, or the last rows would
    // not fit the height.
    int heightForWidth(int width) const override
    {
        const int columns = InterestSheet::columnsFor(width + 32, 1.0);
        const int rows = int((m_chips.size() + columns - 1) / columns);
        return rows == 0 ? 0 : rows * 36 + (rows - 1) * 4;
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int columns = InterestSheet::columnsFor(width() + 32, 1.0);
        const int chip = InterestSheet::chipWidthFor(width() + 32, columns);
        for (qsizetype i = 0; i < m_chips.size(); ++i) {
            const int row = int(i) / columns;
            const int column = int(i) % columns;
            // A row step of 40 is the chip height of 36 plus the gap of 4. With chips 175 wide the
            // second column starts at 183.
            m_chips.at(i)->setGeometry(column * (chip + 8), row * 40, chip, 36);
        }
    }

private:
    QList<InterestChip *> m_chips;
};

// A scroll area that asks for all the room a sheet may give, so the sheet
// takes its full share of the window.
class SheetScroll : public QScrollArea
{
public:
    SheetScroll()
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        viewport()->setAutoFillBackground(false);
    }
    QSize sizeHint() const override { return {360, 4000}; }
    // Lets the list shrink below its content, so a low sheet scrolls instead of pushing the header
    // out.
    QSize minimumSizeHint() const override { return {0, 0}; }
};

class InterestSheetBody : public QWidget
{
public:
    InterestSheetBody(const QList<InterestCategory> &categories, const QStringList &selected,
                      InterestSheetLook look)
        : m_categories(categories)
        , m_selection(selected)
        , m_look(look)
    {
        setObjectName(QStringLiteral("interest-multi-select-sheet"));
        // The size of this list is what the limit and the shown count use, so an id passed twice
        // would take up two places. A longer list than the limit is kept as it came.
        m_selection.removeDuplicates();
        const bool creator = look == InterestSheetLook::CreatorSettings;

        m_header = new QWidget;
        auto *header = new QVBoxLayout(m_header);
        header->setContentsMargins(sidePadding, 16, sidePadding, 12);
        header->setSpacing(6);
        auto *titleRow = new QHBoxLayout;
        m_title = label(QString(), 17, 700, OrvatColors::text);
        m_title->setObjectName(QStringLiteral("interest-sheet-title"));
        titleRow->addWidget(m_title, 1);
        m_confirm = new QPushButton(QStringLiteral("确定"));
        m_confirm->setObjectName(QStringLiteral("creator-settings-sheet-confirm"));
        OrvatTheme::applyButtonVariant(m_confirm, OrvatButtonVariant::Text);
        // The list is read when the button is clicked, so it holds the choice as it stands then.
        QObject::connect(m_confirm, &QPushButton::clicked, m_confirm,
                         [this] { popOverlay(this, m_selection); });
        titleRow->addWidget(m_confirm);
        header->addLayout(titleRow);
        if (creator) {
            auto *line = new QHBoxLayout;
            line->setSpacing(12);
            line->addWidget(label(QStringLiteral("选择 1～3 个主营行业标签"), 13, 400,
                                  OrvatColors::secondaryText));
            // The count and names labels exist in the creator look only. In the standard look both
            // pointers stay null, and refresh must not touch them there.
            m_count = label(QString(), 13, 600, OrvatColors::brand);
            m_count->setObjectName(QStringLiteral("interest-sheet-count"));
            line->addWidget(m_count);
            line->addStretch(1);
            header->addLayout(line);
            m_names = label(QString(), 13, 500, OrvatColors::brand);
            m_names->setObjectName(QStringLiteral("interest-sheet-selected-names"));
            m_names->setWordWrap(true);
            header->addWidget(m_names);
        }

        auto *list = new QWidget;
        list->setAutoFillBackground(false);
        m_listColumn = new QVBoxLayout(list);
        m_listColumn->setContentsMargins(sidePadding, 16, sidePadding, 16);
        m_listColumn->setSpacing(0);
        for (const InterestCategory &category : categories) {
            // The creator look drops a category without interests; the standard look still shows
            // its name.
            if (creator && category.interests.isEmpty())
                continue;
            QLabel *name = label(category.name, creator ? 14 : 14, 600,
                                 creator ? OrvatColors::text : OrvatColors::secondaryText);
            m_listColumn->addWidget(name);
            m_listColumn->addSpacing(10);
            QWidget *chips = nullptr;
            if (creator) {
                auto *grid = new ChipGrid;
                for (const InterestOption &option : category.interests)
                    grid->add(makeChip(option, InterestChip::Look::EqualWidth));
                chips = grid;
            } else {
                chips = new QWidget;
                auto *wrap = new WrapLayout(8, 8, chips);
                for (const InterestOption &option : category.interests)
                    wrap->addWidget(makeChip(option, InterestChip::Look::Standard));
            }
            m_listColumn->addWidget(chips);
            m_listColumn->addSpacing(22);
        }
        // Takes up spare height, so a short list stays at the top instead of spreading out.
        m_listColumn->addStretch(1);
        m_scroll = new SheetScroll;
        m_scroll->setWidget(list);

        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(0);
        m_column->addWidget(m_header);
        m_column->addWidget(new Divider);
        // The scroll area alone stretches, so the header and divider keep their own heights.
        m_column->addWidget(m_scroll, 1);
        // Comes last because refresh writes to the title, the confirm button and the chips, which
        // must all exist by now.
        refresh();
    }

    // Asks for far more height than a window has; the fraction set on the sheet is what limits it.
    QSize sizeHint() const override { return {360, 4000}; }

    void toggle(const QString &id, bool select)
    {
        // At the limit a further choice is refused with a toast and the selection stays as it is.
        // Removing is still possible, so the user can swap one interest for another.
        if (select && m_selection.size() >= InterestSheet::maxSelection) {
            OrvatToast::show(this, QStringLiteral("最多选择 3 个标签"));
            refresh();
            return;
        }
        QStringList next = m_selection;
        if (select) {
            if (!next.contains(id))
                next.append(id);
        } else {
            next.removeAll(id);
        }
        m_selection = next;
        refresh();
    }

protected:
    // Moves the header between two layouts as the height crosses 320: at 300 it is the first item
    // of the scrolling list, at 400 it is back above the divider. insertWidget also gives it the
    // matching parent. The stored flag limits the move to actual crossings, so it is not repeated
    // on each resize.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // A low sheet lets the header scroll away with the categories.
        if (m_look != InterestSheetLook::CreatorSettings)
            return;
        const bool scrollHeader = height() < 320;
        if (scrollHeader == m_headerScrolls)
            return;
        m_headerScrolls = scrollHeader;
        if (scrollHeader)
            m_listColumn->insertWidget(0, m_header);
        else
            m_column->insertWidget(0, m_header);
    }

private:
    // The chip starts without a parent and gets one from the grid or the wrap layout. m_chips only
    // refers to it, so that refresh can reach it.
    InterestChip *makeChip(const InterestOption &option, InterestChip::Look look)
    {
        auto *chip = new InterestChip(option.id, option.name, look);
        QObject::connect(chip, &InterestChip::toggleRequested, chip,
                         [this](const QString &id, bool select) { toggle(id, select); });
        m_chips.append(chip);
        return chip;
    }

    // Brings all widgets in line with m_selection, so each change of the list has to be followed
    // by a call.
    void refresh()
    {
        const QString count = QString::number(m_selection.size());
        if (m_look == InterestSheetLook::Standard) {
            m_title->setText(QStringLiteral("主营行业标签（") + count + QStringLiteral("/3）"));
        } else {
            m_title->setText(QStringLiteral("主营行业标签"));
            m_count->setText(QStringLiteral("已选 ") + count + QStringLiteral("/3"));
            m_count->setAccessibleName(m_count->text());
            // Names follow the order of the categories, not of the taps. An interest listed in two
            // categories is named once. An id found in no category is counted but has no name
            // here.
            QStringList names;
            for (const InterestCategory &category : m_categories) {
                for (const InterestOption &option : category.interests) {
                    if (m_selection.contains(option.id) && !names.contains(option.name))
                        names.append(option.name);
                }
            }
            m_names->setVisible(!m_selection.isEmpty());
            m_names->setText(QStringLiteral("已选：") + names.join(QStringLiteral("、")));
        }
        // With nothing selected the sheet cannot be confirmed, so a confirmed result holds at
        // least one id.
        m_confirm->setEnabled(!m_selection.isEmpty());
        // Runs over all chips, so an interest that appears in several categories is marked in each
        // of them.
        for (InterestChip *chip : std::as_const(m_chips))
            chip->setSelected(m_selection.contains(chip->interestId()));
    }

    QList<InterestCategory> m_categories;
    QStringList m_selection;
    InterestSheetLook m_look;
    QWidget *m_header;
    QLabel *m_title;
    QLabel *m_count = nullptr;
    QLabel *m_names = nullptr;
    QPushButton *m_confirm;
    QVBoxLayout *m_column;
    QVBoxLayout *m_listColumn;
    QScrollArea *m_scroll;
    QList<InterestChip *> m_chips;
    bool m_headerScrolls = false;
};

} // namespace

// Wraps the body in a sheet and suspends until it closes. The body copies the categories and
// selection, so the caller's lists are not changed; the new choice comes back only as the result.
// resultAs reads it as a QStringList, the type the confirm button passes to popOverlay, so the two
// must stay the same.
QCoro::Task<std::optional<QStringList>>
showInterestMultiSelectSheet(const QWidget *context, QList<InterestCategory> categories,
                             QStringList selected, InterestSheetLook look)
{
    auto *sheet = new OrvatBottomSheet(new InterestSheetBody(categories, selected, look));
    sheet->setObjectName(QStringLiteral("interest-multi-select"));
    sheet->setMaxHeightFraction(InterestSheet::heightFraction);
    const std::any result = co_await showOrvatBottomSheet(context, sheet);
    co_return resultAs<QStringList>(result);
}

} // namespace orvat
