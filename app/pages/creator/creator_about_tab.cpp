/*
 * Shows a creator's introduction, figures, contact handles and message button as cards in a
 * scrolling, pull-to-refresh area. New content is compared with what is on display, and a
 * difference throws away the whole body and builds another one, keeping the scroll position. Taps
 * are not handled here but leave as signals: the contact rows send their handle, the message
 * button a plain request. The pointers kept to the rows and the button belong to the current body
 * and change with each rebuild.
 */
#include "creator_about_tab.h"

#include "app/components/common/layout/wrap_layout.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/mine/mine_section_card.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/pages/discover/discover_row_parts.h"
#include "creator_homepage_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Colours the text through WindowText, the palette role a QLabel draws its text with, and turns
// text interaction off so the label offers no selection or links.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new OrvatLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAccessibleName(text);
    return label;
}

QLabel *cardTitle(const QString &text, QWidget *parent)
{
    QLabel *label = textLabel(text, orvatFont(16, 700), OrvatColors::text, parent);
    label->setObjectName(QStringLiteral("creator-about-card-title"));
    return label;
}

// "入驻时间" and its value on one line.
QWidget *factRow(const QString &name, const QString &value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->addWidget(textLabel(name, orvatFont(14), OrvatColors::secondaryText, row), 1);
    QLabel *shown = textLabel(value, orvatFont(14, 600), OrvatColors::text, row);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(shown);
    // Names the row as a whole, for example "累计作品 12", so name and value can be read out together.
    row->setAccessibleName(name + QLatin1Char(' ') + value);
    return row;
}

void styleContactRow(QPushButton *button)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(orvatFont(14));
    button->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; background: transparent; color: %1; "
                       "border: none; border-radius: 8px; padding: 8px 4px; }"
                       "QPushButton:hover, QPushButton:focus { background: %2; }")
            .arg(OrvatColors::text.name(), OrvatColors::brandTint.name()));
}

} // namespace

CreatorAboutTab::CreatorAboutTab(std::shared_ptr<Clock> clock, QWidget *parent)
    : OrvatPullRefreshArea(std::move(clock), parent)
{
    setObjectName(QStringLiteral("creator-about"));
    setAccessibleName(QStringLiteral("关于"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Skips the rebuild when the content equals the last one, so frequent calls from the page cost
// little and leave the widgets alone. m_built lets the first call through even if the content
// equals a default CreatorAboutContent.
void CreatorAboutTab::setContent(const CreatorAboutContent &content)
{
    if (m_built && content == m_content)
        return;
    m_content = content;
    m_built = true;
    rebuild();
}

void CreatorAboutTab::rebuild()
{
    // Read before the old body goes, because replacing the scrolled widget can change the bar's
    // value.
    const int scrolled = verticalScrollBar()->value();
    // These pointers lead into the old body, which setWidget deletes below. The contacts card and
    // the message button are both optional, so they may not be set again.
    m_contacts.clear();
    m_message = nullptr;
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("creator-about-body"));
    // A plain child widget does not paint its Window colour unless auto-fill is on.
    body->setAutoFillBackground(true);
    QPalette palette = body->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    body->setPalette(palette);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 32);
    column->setSpacing(12);
    const CreatorSummary &summary = m_content.summary;

    auto *intro = new MineSectionCard;
    intro->setObjectName(QStringLiteral("creator-about-intro"));
    intro->addChild(cardTitle(QStringLiteral("TA的介绍"), intro));
    // A blank introduction, including one of only spaces, gives way to the placeholder sentence.
    const QString introText = summary.intro.trimmed().isEmpty()
                                  ? QStringLiteral("这个 UP 主还没有填写简介")
                                  : summary.intro.trimmed();
    intro->addChild(textLabel(introText, orvatFont(14), OrvatColors::text, intro));
    QStringList interests;
    for (const CreatorTaxonomyItem &item : summary.mainInterests) {
        if (!item.name.trimmed().isEmpty())
            interests << item.name.trimmed();
    }
    // The names were trimmed and blank ones dropped above, so items without a usable name leave no
    // empty strip under the introduction.
    if (!interests.isEmpty()) {
        auto *chips = new QWidget(intro);
        chips->setObjectName(QStringLiteral("creator-about-interests"));
        auto *wrap = new WrapLayout(8, 8, chips);
        wrap->setContentsMargins(0, 4, 0, 0);
        for (const QString &name : interests) {
            auto *pill = new DiscoverPill(chips);
            pill->setText(name);
            pill->setAccessibleName(name);
            wrap->addWidget(pill);
        }
        intro->addChild(chips);
    }
    column->addWidget(intro);

    auto *facts = new MineSectionCard;
    facts->setObjectName(QStringLiteral("creator-about-achievements"));
    facts->addChild(cardTitle(QStringLiteral("创作成就"), facts));
    facts->addChild(
        factRow(QStringLiteral("入驻时间"), creatorStartMonthLabel(summary.startedAt), facts));
    facts->addChild(factRow(QStringLiteral("累计作品"), QString::number(summary.postCount), facts));
    facts->addChild(
        factRow(QStringLiteral("精选推荐"), QString::number(summary.featuredCount), facts));
    column->addWidget(facts);

    if (summary.contacts.hasAny()) {
        auto *contacts = new MineSectionCard;
        contacts->setObjectName(QStringLiteral("creator-about-contacts"));
        contacts->addChild(cardTitle(QStringLiteral("联系方式"), contacts));
        const std::pair<QString, QString> handles[] = {
            {QStringLiteral("微博"), summary.contacts.weibo},
            {QStringLiteral("小红书"), summary.contacts.xiaohongshu},
            {QStringLiteral("哔哩哔哩"), summary.contacts.bilibili},
        };
        for (const auto &[name, handle] : handles) {
            // Empty handles are skipped one by one: with only a Weibo handle set, the card holds a
            // single row.
            if (handle.trimmed().isEmpty())
                continue;
            auto *row = new QPushButton(name + QStringLiteral("  ") + handle.trimmed(), contacts);
            row->setObjectName(QStringLiteral("creator-contact"));
            row->setAccessibleName(row->text());
            styleContactRow(row);
            // The row shows the trimmed handle but sends the one it was given. The copy is needed
            // because the row outlives this function's local array.
            const QString tapped = handle;
            connect(row, &QPushButton::clicked, this, [this, tapped] { emit contactTapped(tapped); });
            contacts->addChild(row);
            m_contacts.append(row);
        }
        column->addWidget(contacts);
    }

    if (!m_content.ownHomepage) {
        m_message = new QPushButton(QStringLiteral("发送私信"), body);
        m_message->setObjectName(QStringLiteral("creator-send-message"));
        m_message->setAccessibleName(m_message->text());
        styleDiscoverFilledButton(m_message);
        // On someone else's homepage the button stays visible but disabled when no chat can be
        // started; on one's own it is not created and messageButton() stays null.
        m_message->setEnabled(m_content.canMessage);
        connect(m_message, &QPushButton::clicked, this, &CreatorAboutTab::messageRequested);
        column->addWidget(m_message);
    }
    column->addStretch(1);
    // Takes ownership of the new body and deletes the previous one, along with its cards and
    // buttons.
    setWidget(body);
    // The scroll bar clamps the value to its current range, so a saved position beyond it is no
    // problem.
    verticalScrollBar()->setValue(scrolled);
}

// Walks the body's children depth first in the order they were added, which matches the order of
// the cards because rebuild adds them from top to bottom.
QStringList CreatorAboutTab::texts() const
{
    QStringList out;
    if (!widget())
        return out;
    for (const QWidget *child : widget()->findChildren<QWidget *>()) {
        // Tests visibility relative to the body, so the texts are also found while the tab itself
        // is not on screen.
        if (!child->isVisibleTo(widget()))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(child))
            out << label->text();
        else if (const auto *button = qobject_cast<const QPushButton *>(child))
            out << button->text();
        else if (const auto *pill = qobject_cast<const DiscoverPill *>(child))
            out << pill->text();
    }
    return out;
}

} // namespace orvat
