/*
 * Shows the topics and the location of a post being written and turns clicks on their remove
 * buttons into signals. Neither widget drops anything by itself on a click: the owner hears
 * removeRequested and has to pass the new state back in through setTopics or setLocation.
 * setTopics rebuilds the chips inside the wrap layout, and chipTexts and removeButton walk that
 * same layout, so it decides which chips exist and in what order.
 */
#include "publish_post_rows.h"

#include "app/components/common/buttons/thumbnail_remove_button.h"
#include "app/components/common/layout/wrap_layout.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace orvat {

namespace {

QLabel *styled(const QString &text, const OrvatTextStyle &style, QWidget *parent)
{
    // Only WindowText, the role a QLabel paints its text with, is replaced in the label's own
    // palette; the other roles stay as they were.
    auto *label = new OrvatLabel(text, parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

// One topic as a pill. A fixed topic gets no button, so remove() stays null and setTopics has
// nothing to connect. The class has no Q_OBJECT, hence the dynamic_cast in the lookups below.
class Chip : public QWidget
{
public:
    Chip(const ContentTopic &topic, bool fixed, QWidget *parent)
        : QWidget(parent)
        , m_id(topic.id)
    {
        setObjectName(QStringLiteral("publish-topic-chip-") + QString::number(topic.id));
        auto *row = new QHBoxLayout(this);
        // The right margin is 12 where the text ends the chip and 4 where the button does.
        row->setContentsMargins(12, 4, fixed ? 12 : 4, 4);
        row->setSpacing(4);
        m_label = styled(QStringLiteral("#") + topic.name,
                         OrvatTextStyles::bodyMedium.withColor(OrvatColors::brand), this);
        row->addWidget(m_label);
        if (!fixed) {
            m_remove = new ThumbnailRemoveButton(QStringLiteral("移除话题 ") + topic.name, this);
            row->addWidget(m_remove);
        }
    }
    qint64 id() const { return m_id; }
    QString text() const { return m_label->text(); }
    ThumbnailRemoveButton *remove() const { return m_remove; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::brandTint);
        // A radius of half the height makes the ends half circles: 14 for a chip 28 high.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }

private:
    qint64 m_id;
    QLabel *m_label;
    ThumbnailRemoveButton *m_remove = nullptr;
};

} // namespace

PublishTopicChips::PublishTopicChips(QWidget *parent)
    : QWidget(parent)
    , m_layout(new WrapLayout(8, 8, this))
{
    setObjectName(QStringLiteral("publish-topic-chips"));
    m_layout->setContentsMargins(16, 0, 16, 8);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PublishTopicChips::setTopics(const QList<ContentTopic> &topics, std::optional<qint64> fixedId)
{
    // Equal input keeps the present chips. m_initialised covers the first call: setTopics({},
    // nullopt) matches the initial members, and without the flag it would return before
    // setVisible(false) hides the empty widget.
    if (m_initialised && m_shown == topics && m_fixed == fixedId)
        return;
    m_initialised = true;
    m_shown = topics;
    m_fixed = fixedId;
    // takeAt hands over the layout item only; the chip is still a child of this widget, so both
    // are deleted.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ContentTopic &topic : topics) {
        // An empty fixedId equals no topic id, so then each chip is removable.
        auto *chip = new Chip(topic, fixedId == topic.id, this);
        if (ThumbnailRemoveButton *remove = chip->remove()) {
            const qint64 id = topic.id;
            connect(remove, &QAbstractButton::clicked, this, [this, id] { emit removeRequested(id); });
        }
        m_layout->addWidget(chip);
    }
    // Hiding the empty widget frees the room its margins would take. updateGeometry makes the
    // parent layout ask for the height again, as the chips may now wrap to a different number of
    // lines.
    setVisible(!topics.isEmpty());
    updateGeometry();
}

void PublishTopicChips::setRemovable(bool removable)
{
    // Reaches only the buttons that exist now; chips built by a later setTopics start enabled.
    for (ThumbnailRemoveButton *button : findChildren<ThumbnailRemoveButton *>())
        button->setEnabled(removable);
}

QStringList PublishTopicChips::chipTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_layout->count(); ++i) {
        if (auto *chip = dynamic_cast<Chip *>(m_layout->itemAt(i)->widget()))
            texts << chip->text();
    }
    return texts;
}

ThumbnailRemoveButton *PublishTopicChips::removeButton(qint64 id) const
{
    for (int i = 0; i < m_layout->count(); ++i) {
        auto *chip = dynamic_cast<Chip *>(m_layout->itemAt(i)->widget());
        if (chip && chip->id() == id)
            return chip->remove();
    }
    return nullptr;
}

int PublishTopicChips::heightForWidth(int width) const
{
    return m_layout->heightForWidth(width);
}

PublishLocationLine::PublishLocationLine(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("publish-location-line"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 8);
    row->setSpacing(8);
    m_text = styled(QString(), OrvatTextStyles::bodyMedium, this);
    m_text->setObjectName(QStringLiteral("publish-location-text"));
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    // The stretch gives the text the spare width and keeps the visibility note and the button at
    // the right edge.
    row->addWidget(m_text, 1);
    m_visibility = styled(QString(), OrvatTextStyles::bodySmall, this);
    m_visibility->setObjectName(QStringLiteral("publish-location-visibility"));
    row->addWidget(m_visibility);
    m_remove = new ThumbnailRemoveButton(QStringLiteral("移除位置"), this);
    m_remove->setObjectName(QStringLiteral("publish-location-remove"));
    connect(m_remove, &QAbstractButton::clicked, this, &PublishLocationLine::removeRequested);
    row->addWidget(m_remove);
}

void PublishLocationLine::setLocation(const QString &text, bool shown)
{
    m_text->setText(text);
    m_visibility->setText(shown ? QStringLiteral("将展示") : QStringLiteral("仅记录"));
}

void PublishLocationLine::setRemovable(bool removable)
{
    m_remove->setEnabled(removable);
}

QString PublishLocationLine::text() const
{
    return m_text->text();
}

QString PublishLocationLine::visibility() const
{
    return m_visibility->text();
}

} // namespace orvat
