/*
 * Lets the user choose topics from a fetched catalogue inside a bottom sheet. The constructor
 * builds a stack of four views and starts load(), whose coroutine ends in the retry view, the
 * empty view or the rows. A click on a row goes to tapTopic, which edits m_chosen, and refreshRows
 * then copies that list into the check marks and the counter, so the rows hold no choice of their
 * own. The done button closes the overlay with m_chosen, which showPublishTopicPicker unpacks for
 * its caller.
 */
#include "publish_topic_picker.h"

#include "app/api/post/feed_repository.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "framework/async/spawn.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace orvat {

namespace {

QLabel *styledLabel(const QString &text, const OrvatTextStyle &style, QWidget *parent)
{
    auto *label = new OrvatLabel(text, parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

// One catalogue row: "# name" and a round check, filled in the accent colour
// when chosen. A check box for assistive technology.
class TopicRow : public QAbstractButton
{
public:
    TopicRow(const ContentTopic &topic, QWidget *parent)
        : QAbstractButton(parent)
        , m_id(topic.id)
    {
        setText(QStringLiteral("# ") + topic.name);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setObjectName(QStringLiteral("publish-topic-") + QString::number(topic.id));
        setFixedHeight(48);
    }
    qint64 id() const { return m_id; }

protected:
    // QAbstractButton would flip the check on a click. With this empty, a row tapped while three
    // topics are already chosen stays unchecked, since tapTopic returns before refreshRows.
    void nextCheckState() override {} // the picker decides
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hasFocus()) {
            painter.setPen(QPen(OrvatColors::brand, 1.5));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        }
        painter.setFont(OrvatTextStyles::bodyLarge.font());
        painter.setPen(OrvatColors::text);
        // The 52 on the right is the 16 margin, the 22 mark and a gap of 14. In a row 360 wide the
        // text runs from 16 to 308 and the mark from 322 to 344; longer names are elided.
        const QRect textBox = rect().adjusted(16, 0, -52, 0);
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight,
                                                          textBox.width()));
        const QRectF mark(width() - 16 - 22, (height() - 22) / 2.0, 22, 22);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(OrvatColors::brand);
            painter.drawEllipse(mark);
            QPainterPath tick;
            // For a mark at (322, 13) the tick goes from (328, 24) down to (331.5, 27.5) and up to
            // (338.5, 20.5).
            tick.moveTo(mark.left() + 6, mark.center().y());
            tick.lineTo(mark.left() + 9.5, mark.center().y() + 3.5);
            tick.lineTo(mark.right() - 5.5, mark.top() + 7.5);
            painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        } else {
            painter.setPen(QPen(OrvatColors::secondaryText, 1.5));
            painter.setBrush(Qt::NoBrush);
            // A 1.5 pen reaches 0.75 beyond its path, so the inset of 1 keeps the ring inside the
            // 22 box.
            painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
        }
    }

private:
    qint64 m_id;
};

} // namespace

PublishTopicPicker::PublishTopicPicker(std::shared_ptr<FeedRepository> feed,
                                       QList<ContentTopic> chosen,
                                       std::optional<qint64> activityTopicId, QWidget *parent)
    : QWidget(parent)
    , m_feed(std::move(feed))
    , m_chosen(std::move(chosen))
    , m_activityTopicId(activityTopicId)
{
    setObjectName(QStringLiteral("publish-topic-picker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 8, 0);
    QLabel *title = styledLabel(QStringLiteral("添加话题"), OrvatTextStyles::titleMedium, this);
    header->addWidget(title);
    m_count = styledLabel(QString(), OrvatTextStyles::bodySmall, this);
    m_count->setObjectName(QStringLiteral("publish-topic-count"));
    header->addWidget(m_count);
    header->addStretch(1);
    auto *done = new QPushButton(QStringLiteral("完成"), this);
    done->setObjectName(QStringLiteral("publish-topic-done"));
    done->setFlat(true);
    done->setCursor(Qt::PointingHandCursor);
    done->setFont(OrvatTextStyles::labelMedium.font());
    // The list travels as a std::any, so its type must stay exactly the QList<ContentTopic> that
    // showPublishTopicPicker casts to.
    connect(done, &QPushButton::clicked, this, [this] { popOverlay(this, m_chosen); });
    header->addWidget(done);
    column->addLayout(header);

    // The order of the addWidget calls matters: load() selects the spinner as index 0 and
    // showCatalogue() the scroll area as index 3. A view inserted before either one shifts those
    // numbers.
    m_stack = new QStackedWidget(this);
    auto *spinnerBox = new QWidget(m_stack);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 24, spinnerBox);
    spinner->setAccessibleName(QStringLiteral("正在加载话题"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerBox);
    m_retry = new QPushButton(QStringLiteral("话题加载失败，点击重试"), m_stack);
    m_retry->setObjectName(QStringLiteral("publish-topic-retry"));
    m_retry->setFlat(true);
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, [this] { load(); });
    m_stack->addWidget(m_retry);
    m_empty = styledLabel(QStringLiteral("暂时没有可用话题"), OrvatTextStyles::bodySmall, m_stack);
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_empty);
    auto *scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows = new QWidget(scroll);
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    scroll->setWidget(m_rows);
    m_stack->addWidget(scroll);
    m_stack->setMinimumHeight(160);
    column->addWidget(m_stack, 1);

    // With no rows yet this only fills the counter. load() comes last because its coroutine can
    // run at once, and it touches the stack and the row layout.
    refreshRows();
    load();
}

PublishTopicPicker::~PublishTopicPicker() = default;

void PublishTopicPicker::load()
{
    if (m_loading || !m_feed)
        return;
    m_loading = true;
    m_stack->setCurrentIndex(0);
    spawn(fetch(QPointer<PublishTopicPicker>(this), m_feed), QStringLiteral("publish.topics"));
}

// Static, with its own copies of the weak picker pointer and the feed: the sheet may be closed
// during the request, and the feed must outlive it all the same. Members are touched only after
// the check of self.
QCoro::Task<> PublishTopicPicker::fetch(QPointer<PublishTopicPicker> self,
                                        std::shared_ptr<FeedRepository> feed)
{
    std::optional<QList<ContentTopic>> topics;
    try {
        topics = co_await feed->fetchContentTopics();
    } catch (...) {
        // No topics is the failure: the retry view below says so.
    }
    if (!self)
        co_return;
    self->m_loading = false;
    // An unset optional means the request threw; an empty list is a successful answer and gets the
    // empty view from showCatalogue.
    if (!topics) {
        self->m_stack->setCurrentWidget(self->m_retry);
        co_return;
    }
    self->m_catalogue = *topics;
    self->showCatalogue();
}

void PublishTopicPicker::showCatalogue()
{
    // Clears the rows of an earlier load and the trailing stretch, whose widget() is null and
    // harmless to delete.
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_catalogue.isEmpty()) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    for (const ContentTopic &topic : std::as_const(m_catalogue)) {
        auto *row = new TopicRow(topic, m_rows);
        const qint64 id = topic.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { tapTopic(id); });
        m_rowLayout->addWidget(row);
    }
    // Keeps a short catalogue at the top instead of spreading its rows over the height.
    m_rowLayout->addStretch(1);
    m_stack->setCurrentIndex(3);
    // New rows start unchecked, so the topics chosen earlier are marked here.
    refreshRows();
}

bool PublishTopicPicker::tapTopic(qint64 id)
{
    // Only catalogue topics can be tapped; a chosen topic that is absent from the catalogue still
    // counts towards the limit. Choosing again appends at the end: from 1, 2, 3, tapping 2 twice
    // gives 1, 3, 2. The result is true for a row that exists, even if the tap changes nothing.
    const auto topic = std::find_if(m_catalogue.cbegin(), m_catalogue.cend(),
                                    [id](const ContentTopic &t) { return t.id == id; });
    if (topic == m_catalogue.cend())
        return false;
    const auto chosen = std::find_if(m_chosen.begin(), m_chosen.end(),
                                     [id](const ContentTopic &t) { return t.id == id; });
    if (chosen != m_chosen.end()) {
        if (m_activityTopicId == id)
            return true; // the activity's own topic stays
        m_chosen.erase(chosen);
    } else if (m_chosen.size() >= maxTopics) {
        OrvatToast::show(this, QStringLiteral("最多选择 3 个话题"));
        return true;
    } else {
        m_chosen.append(*topic);
    }
    refreshRows();
    return true;
}

void PublishTopicPicker::refreshRows()
{
    // The 3 is written out here and in the toast, so both texts have to follow maxTopics.
    m_count->setText(QString::number(m_chosen.size()) + QStringLiteral("/3"));
    // TopicRow has no Q_OBJECT, so the search goes by its base class; m_rows must hold no other
    // kind of button.
    for (TopicRow *row : m_rows->findChildren<TopicRow *>()) {
        const qint64 id = row->id();
        row->setChecked(std::any_of(m_chosen.cbegin(), m_chosen.cend(),
                                    [id](const ContentTopic &t) { return t.id == id; }));
    }
}

QCoro::Task<std::optional<QList<ContentTopic>>>
showPublishTopicPicker(QPointer<QWidget> context, std::shared_ptr<FeedRepository> feed,
                       QList<ContentTopic> chosen, std::optional<qint64> activityTopicId)
{
    if (!context)
        co_return std::nullopt;
    auto *picker = new PublishTopicPicker(std::move(feed), std::move(chosen), activityTopicId);
    auto *sheet = new OrvatBottomSheet(picker);
    sheet->setMaxHeightFraction(0.7);
    const QWidget *at = context.data();
    const std::any answer = co_await showOrvatBottomSheet(at, sheet);
    // The pointer form of any_cast gives null for an empty or different answer, which becomes
    // nullopt. An empty list is still an answer: the user finished with no topics.
    if (const auto *topics = std::any_cast<QList<ContentTopic>>(&answer))
        co_return *topics;
    co_return std::nullopt;
}

} // namespace orvat
