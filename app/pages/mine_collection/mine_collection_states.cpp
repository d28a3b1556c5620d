/*
 * Draws the small widgets that stand around a collection's list or in its place: pills, section
 * headings, and the empty, error, loading and load-more views. The error view and the footer load
 * nothing themselves; they pass their button's click on as a signal, and the owner answers it.
 * Titles and messages live only in the labels, so the getters read them back from there. Whoever
 * starts or ends a page load has to tell the footer through setLoading(), because a click alone
 * doesn't change it.
 */
#include "mine_collection_states.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"

#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace orvat {

namespace {

// The circle is filled with brandTint whatever the colour passed in; only the glyph takes that
// colour, so the error mark is an error-coloured "!" on the same tint as the empty state's icon.
class StateMark : public QWidget
{
public:
    StateMark(QString glyph, QColor color, QWidget *parent)
        : QWidget(parent)
        , m_glyph(std::move(glyph))
        , m_color(color)
    {
        setFixedSize(64, 64);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::brandTint);
        painter.drawEllipse(rect());
        painter.setPen(m_color);
        painter.setFont(orvatFont(24, 600));
        painter.drawText(rect(), Qt::AlignCenter, m_glyph);
    }

private:
    QString m_glyph;
    QColor m_color;
};

// The colour goes into a copy of the label's palette, which leaves the other palette roles as they
// were.
QLabel *centredLabel(const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new OrvatLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

MinePill::MinePill(const QString &text, QWidget *parent)
    : OrvatLabel(text, parent)
{
    setFont(orvatFont(11, 600));
    setAlignment(Qt::AlignCenter);
}

QSize MinePill::sizeHint() const
{
    // The extra 14 and 6 pixels are padding, 7 at each side and 3 above and below: a text 30 wide
    // gives a pill 44 wide. An empty text still gives 14. The tiles place their pills by this
    // hint, so paintEvent() must draw with the same font.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 14, metrics.height() + 6};
}

// Replaces the base class's painting altogether, so the tint has to be drawn before the text.
void MinePill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::brandTint);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    painter.setPen(OrvatColors::brand);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

MineSectionLabel::MineSectionLabel(const QString &text, QWidget *parent)
    : OrvatLabel(text, parent)
{
    setFont(orvatFont(15, 700));
    setContentsMargins(4, 8, 4, 4);
}

// The column runs spacer, mark, title, message, then a stretch that takes the remaining height and
// keeps the texts from spreading apart. setTopShare() sizes m_spacer, so it can only run once the
// spacer exists.
MineCollectionEmptyState::MineCollectionEmptyState(const QString &glyph, QWidget *parent)
    : QWidget(parent)
    , m_mark(new StateMark(glyph, OrvatColors::brand, this))
    , m_title(centredLabel(orvatFont(16, 600), OrvatColors::text, this))
    , m_message(centredLabel(orvatFont(13), OrvatColors::secondaryText, this))
    , m_spacer(new QWidget(this))
{
    m_mark->setAccessibleName(QString());
    m_title->setObjectName(QStringLiteral("mine-collection-empty-title"));
    m_message->setObjectName(QStringLiteral("mine-collection-empty-message"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(10);
    column->addWidget(m_spacer);
    column->addWidget(m_mark, 0, Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addWidget(m_message);
    column->addStretch(1);
    setTopShare(12);
}

void MineCollectionEmptyState::setTopShare(int percent)
{
    // A fixed spacer of that share of the screen, as a list would scroll it.
    const int screenHeight = screen() ? screen()->geometry().height() : 800;
    // Whole-number division drops the fraction: 800 at 12 percent gives 96, and 1080 gives 129.
    // The column's spacing of 10 comes on top. The height is read at the time of the call, so a
    // later change of screen has no effect until the next call.
    m_spacer->setFixedHeight(screenHeight * percent / 100);
}

void MineCollectionEmptyState::setTexts(const QString &title, const QString &message)
{
    m_title->setText(title);
    m_message->setText(message);
    // The widget's accessible texts repeat the labels and must change with them.
    setAccessibleName(title);
    setAccessibleDescription(message);
}

QString MineCollectionEmptyState::title() const
{
    return m_title->text();
}

QString MineCollectionEmptyState::message() const
{
    return m_message->text();
}

MineCollectionErrorState::MineCollectionErrorState(const QString &message, QWidget *parent)
    : QWidget(parent)
    , m_message(centredLabel(orvatFont(14), OrvatColors::secondaryText, this))
    , m_retry(new QPushButton(QStringLiteral("重新加载"), this))
{
    m_message->setText(message);
    m_message->setObjectName(QStringLiteral("mine-collection-error"));
    m_retry->setObjectName(QStringLiteral("mine-collection-retry"));
    OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Filled);
    connect(m_retry, &QPushButton::clicked, this, &MineCollectionErrorState::retryRequested);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    // The stretches of 12 and 88 divide the height the contents leave over, not the screen as in
    // the empty state: with 500 pixels to spare, 60 go above the mark and 440 below the button.
    column->addStretch(12);
    column->addWidget(new StateMark(QStringLiteral("!"), OrvatColors::error, this), 0,
                      Qt::AlignHCenter);
    column->addWidget(m_message);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(88);
    setAccessibleName(message);
}

QString MineCollectionErrorState::message() const
{
    return m_message->text();
}

MineCollectionLoadingState::MineCollectionLoadingState(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("正在加载"));
}

void MineCollectionLoadingState::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(OrvatColors::outline);
    // The blocks start at 12, 200, 304 and 492 and the last ends at 584, each 12 below the one
    // before; a lower widget cuts off the rest.
    qreal top = 12;
    for (int i = 0; i < 4; ++i) {
        const qreal height = i % 2 == 0 ? 176 : 92;
        painter.drawRoundedRect(QRectF(16, top, width() - 32, height), 16, 16);
        top += height + 12;
    }
}

MineCollectionFooter::MineCollectionFooter(QWidget *parent)
    : QWidget(parent)
    , m_button(new QPushButton(QStringLiteral("加载更多"), this))
    , m_spinner(new OrvatImageSpinner(OrvatColors::brand, 20, this))
{
    m_button->setObjectName(QStringLiteral("mine-collection-load-more"));
    OrvatTheme::applyButtonVariant(m_button, OrvatButtonVariant::Text);
    m_spinner->setAccessibleName(QStringLiteral("正在加载"));
    // Matches the initial m_loading of false, so the button shows first.
    m_spinner->hide();
    connect(m_button, &QPushButton::clicked, this, &MineCollectionFooter::loadMoreRequested);
}

void MineCollectionFooter::setLoading(bool loading)
{
    // Kept as a flag because a child's visibility also depends on its parents: in a hidden footer
    // neither the button nor the spinner counts as visible.
    m_loading = loading;
    m_button->setVisible(!loading);
    m_spinner->setVisible(loading);
}

void MineCollectionFooter::resizeEvent(QResizeEvent *)
{
    // There is no layout here; both children are centred by hand on the same spot, as only one
    // shows at a time. At 240 by 56 a button of the least size, 120 by 36, sits at (60, 10) and
    // the spinner at (110, 18).
    const QSize button = m_button->sizeHint().expandedTo(QSize(120, 36));
    m_button->setGeometry((width() - button.width()) / 2, (height() - button.height()) / 2,
                          button.width(), button.height());
    m_spinner->setGeometry((width() - 20) / 2, (height() - 20) / 2, 20, 20);
}

} // namespace orvat
