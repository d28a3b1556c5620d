/*
 * Offers a fixed set of emoji as a scrolling grid of buttons, with a keyboard and a delete button
 * above, and turns clicks into signals. The grid uses no Qt layout: the scroll area's viewport is
 * watched for resizes, and each one recomputes the cell size and places the cells by hand. One
 * flag gates both the buttons and their signals. The visible height is set separately, from the
 * window height.
 */
#include "conversation_emoji_panel.h"

#include "app/constants/orvat_colors.h"

#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace orvat {

namespace {

constexpr int kMinCell = 48;
constexpr int kMaxColumnExtent = kMinCell + 16;
constexpr int kMaxGridHeight = 216;

QToolButton *toolButton(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Built once, on the first call, and shared from then on, so the reference stays valid for later
// callers. The emoji are kept as strings because one can take several QChars.
const QList<ConversationEmoji> &conversationEmojis()
{
    static const QList<ConversationEmoji> emojis = [] {
        const char *const table[][2] = {
            {"😊", "微笑"},      {"😀", "开心"},    {"😂", "笑哭"},    {"🤣", "大笑"},
            {"😍", "喜欢"},      {"🥰", "幸福"}, {"😘", "飞吻"},    {"😎", "酷"},
            {"🥳", "庆祝"},   {"🤔", "思考"}, {"🤗", "拥抱"}, {"🤭", "偷笑"},
            {"😅", "汗笑"},      {"😉", "眨眼"},    {"😋", "美味"},    {"😜", "调皮"},
            {"😭", "大哭"},      {"🥺", "委屈"}, {"😢", "难过"},    {"😤", "生气"},
            {"😱", "惊讶"},      {"😴", "睡觉"},    {"🤩", "崇拜"}, {"😇", "天使"},
            {"👍", "赞"},        {"👎", "踩"},      {"👏", "鼓掌"},    {"🙏", "感谢"},
            {"🤝", "握手"},   {"💪", "加油"},    {"👋", "挥手"},    {"👌", "好的"},
            {"❤️", "爱心"}, {"💔", "心碎"},    {"💕", "两颗心"},  {"💯", "满分"},
            {"🎉", "礼花"},      {"🎂", "蛋糕"},    {"🎁", "礼物"},    {"🌹", "玫瑰"},
            {"☀️", "太阳"}, {"🌙", "月亮"},    {"⭐", "星星"},    {"🔥", "火焰"},
            {"🐶", "小狗"},      {"🐱", "小猫"},    {"🍀", "幸运草"},  {"☕", "咖啡"},
        };
        QList<ConversationEmoji> list;
        for (const auto &row : table)
            list.append({QString::fromUtf8(row[0]), QString::fromUtf8(row[1])});
        return list;
    }();
    return emojis;
}

ConversationEmojiPanel::ConversationEmojiPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("im_emoji_panel"));
    setAccessibleName(QStringLiteral("表情"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 0);
    column->setSpacing(0);

    auto *tools = new QHBoxLayout;
    m_keyboard = toolButton(QStringLiteral("返回键盘"), this);
    m_delete = toolButton(QStringLiteral("删除表情或文字"), this);
    tools->addWidget(m_keyboard);
    tools->addStretch(1);
    tools->addWidget(m_delete);
    column->addLayout(tools);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutCells sizes the grid itself; a resizable scroll area would stretch it to the viewport
    // and override that.
    m_scroll->setWidgetResizable(false);
    m_grid = new QWidget(m_scroll);
    QFont emojiFont = font();
    emojiFont.setPixelSize(28);
    for (const ConversationEmoji &e : conversationEmojis()) {
        auto *cell = new QToolButton(m_grid);
        cell->setText(e.emoji);
        cell->setToolTip(e.name);
        cell->setAccessibleName(e.name);
        cell->setFont(emojiFont);
        cell->setAutoRaise(true);
        cell->setCursor(Qt::PointingHandCursor);
        connect(cell, &QToolButton::clicked, this, [this, emoji = e.emoji] {
            if (m_enabled)
                emit emojiSelected(emoji);
        });
        m_cells.append(cell);
    }
    m_scroll->setWidget(m_grid);
    // The viewport's width counts, not the panel's, because the margins and a vertical scroll bar
    // can take space from it.
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll);

    connect(m_keyboard, &QAbstractButton::clicked, this, [this] {
        if (m_enabled)
            emit keyboardRequested();
    });
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (m_enabled)
            emit deleteRequested();
    });
    // Gives the scroll area its smallest height, 48, until a caller passes a window height.
    setWindowHeight(0);
}

void ConversationEmojiPanel::setInputEnabled(bool enabled)
{
    m_enabled = enabled;
    m_keyboard->setEnabled(enabled);
    m_delete->setEnabled(enabled);
    for (QAbstractButton *cell : std::as_const(m_cells))
        cell->setEnabled(enabled);
}

void ConversationEmojiPanel::setWindowHeight(int windowHeight)
{
    // A window 700 high gives 196. From 772 up the cap of 216 holds, and a very small or zero
    // height still leaves room for one 48-px row.
    const int height = std::min(int(std::lround(windowHeight * 0.28)), kMaxGridHeight);
    m_scroll->setFixedHeight(std::max(height, kMinCell));
}

bool ConversationEmojiPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        layoutCells();
    return QWidget::eventFilter(watched, event);
}

void ConversationEmojiPanel::layoutCells()
{
    const int width = std::max(m_scroll->viewport()->width(), kMinCell);
    // Rounding up keeps the columns at most 64 px wide: a width of 360 gives ceil(5.625) = 6
    // columns of 60 px.
    const int columns = std::max(1, int(std::ceil(double(width) / kMaxColumnExtent)));
    const int cell = std::max(kMinCell, width / columns);
    // The 48-px floor can make the columns too wide to fit together, so they are counted again: a
    // width of 130 gives 3 columns of 43, raised to 48, and only 2 fit.
    const int fitted = std::max(1, std::min(columns, width / cell));
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        const int row = int(i) / fitted;
        const int col = int(i) % fitted;
        m_cells[i]->setGeometry(col * cell, row * cell, cell, cell);
    }
    // Rounds up so that a part-filled last row counts: 48 cells in 5 columns need 10 rows.
    const int rows = int((m_cells.size() + fitted - 1) / fitted);
    m_grid->resize(fitted * cell, rows * cell);
}

} // namespace orvat
