/*
 * Shows one list row of any kind by building the card, the status line, the error block and the
 * more button once and then toggling which of them is visible. bind() stores the row, picks the
 * block and fills it, so the same widget can be bound again to a row of another kind.
 * heightForWidth() answers from the stored row, so a height is right only for the row bound last.
 * Taps and button clicks leave as signals; nothing is loaded or opened here.
 */
#include "my_reports_row_widget.h"

#include "app/components/common/paged_list/orvat_list_status.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/widgets/layout_height.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {
constexpr int kSide = 16;
// Height of a notice or empty row. It is fixed, so the length of the text does not change the row.
constexpr int kLineHeight = 160;
constexpr int kSpinnerHeight = 84;
} // namespace

MyReportsRowWidget::MyReportsRowWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_cardBox = new QWidget(this);
    auto *cardMargins = new QVBoxLayout(m_cardBox);
    cardMargins->setContentsMargins(kSide, 6, kSide, 6);
    MineSettingRowOptions options;
    // The callback reads m_row at the moment of the tap, so after a rebind the same callback
    // reports the new record's id. The kind check keeps a row without a record from emitting an
    // id.
    options.onTap = [this] {
        if (m_row.kind == MyReportsRow::Kind::record)
            emit openRequested(m_row.record.id);
    };
    m_setting = new MineSettingRow(QString(), options);
    m_setting->setObjectName(QStringLiteral("my-reports-record"));
    MineSectionCardStyle style;
    style.padding = QMargins(0, 4, 0, 4);
    m_card = new MineSectionCard({m_setting}, style, m_cardBox);
    cardMargins->addWidget(m_card);
    column->addWidget(m_cardBox);

    m_status = new OrvatListStatus(QStringLiteral("my-reports-line"),
                                   QStringLiteral("my-reports-status-retry"), this);
    column->addWidget(m_status);

    m_errorBox = new QWidget(this);
    auto *errorColumn = new QVBoxLayout(m_errorBox);
    errorColumn->setContentsMargins(kSide, 12, kSide, 4);
    errorColumn->setSpacing(4);
    const OrvatTextStyle errorStyle = OrvatTextStyles::bodyMedium.withColor(OrvatColors::error);
    m_error = new OrvatLabel(m_errorBox);
    m_error->setObjectName(QStringLiteral("my-reports-error"));
    m_error->setFont(errorStyle.font());
    QPalette palette = m_error->palette();
    palette.setColor(QPalette::WindowText, errorStyle.color);
    m_error->setPalette(palette);
    // Wrapping makes the error's height depend on the width, which is why heightForWidth()
    // measures this block through its layout.
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignHCenter);
    errorColumn->addWidget(m_error);
    m_retry = new QPushButton(QStringLiteral("重试"), m_errorBox);
    m_retry->setObjectName(QStringLiteral("my-reports-retry"));
    OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Text);
    errorColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addWidget(m_errorBox);

    m_moreBox = new QWidget(this);
    auto *moreRow = new QHBoxLayout(m_moreBox);
    moreRow->setContentsMargins(kSide, 4, kSide, 12);
    m_more = new QPushButton(QStringLiteral("加载更多"), m_moreBox);
    m_more->setObjectName(QStringLiteral("my-reports-more"));
    OrvatTheme::applyButtonVariant(m_more, OrvatButtonVariant::Text);
    moreRow->addStretch(1);
    moreRow->addWidget(m_more);
    moreRow->addStretch(1);
    column->addWidget(m_moreBox);

    connect(m_retry, &QPushButton::clicked, this, &MyReportsRowWidget::retryRequested);
    connect(m_more, &QPushButton::clicked, this, &MyReportsRowWidget::moreRequested);
}

// Switches the widget to another row. The six kinds map onto four blocks, so exactly one block is
// left visible. Hidden blocks keep the text of an earlier row, so each kind that has its own text
// must set it again here.
void MyReportsRowWidget::bind(const MyReportsRow &row)
{
    // Stored as a copy because the tap callback and heightForWidth() read it after this call has
    // returned.
    m_row = row;
    using Kind = MyReportsRow::Kind;
    m_cardBox->setVisible(row.kind == Kind::record);
    m_status->setVisible(row.kind == Kind::notice || row.kind == Kind::empty ||
                         row.kind == Kind::loading);
    m_errorBox->setVisible(row.kind == Kind::error);
    m_moreBox->setVisible(row.kind == Kind::more);
    switch (row.kind) {
    case Kind::record:
        m_setting->setTitle(reportNumberTitle(row.record.id));
        m_setting->setValue(row.text);
        break;
    case Kind::notice:
    case Kind::empty:
        m_status->showText(row.text);
        break;
    case Kind::loading:
        m_status->showLoading();
        break;
    case Kind::error:
        m_error->setText(row.text);
        m_error->setAccessibleName(row.text);
        m_retry->setEnabled(row.retryEnabled);
        break;
    case Kind::more:
        break;
    }
    // The new row may need another height, for example 160 after a spinner's 84, so the parent
    // layout has to ask again.
    updateGeometry();
}

// Measures just the block that belongs to the bound kind. Before the first bind() the default kind
// is record, so the card is measured. A loading row gives 84 at 300 wide and at 600 wide alike.
int MyReportsRowWidget::heightForWidth(int width) const
{
    switch (m_row.kind) {
    case MyReportsRow::Kind::record:
        return layoutHeightForWidth(m_cardBox->layout(), width);
    case MyReportsRow::Kind::notice:
    case MyReportsRow::Kind::empty:
        return kLineHeight;
    case MyReportsRow::Kind::loading:
        return kSpinnerHeight;
    case MyReportsRow::Kind::error:
        return layoutHeightForWidth(m_errorBox->layout(), width);
    case MyReportsRow::Kind::more:
        // The button row does not wrap, so the width plays no part.
        return m_moreBox->layout()->totalSizeHint().height();
    }
    // Reached only if the kind holds a value outside the enum.
    return 0;
}

// Pairs a nominal width of 360 with the height for that same width, for callers that ask without
// giving a width.
QSize MyReportsRowWidget::sizeHint() const
{
    return {360, heightForWidth(360)};
}

} // namespace orvat
