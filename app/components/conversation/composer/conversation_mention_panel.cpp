/*
 * Shows one of four states of a member search: a spinner, a failure with a retry, no match, or a
 * list of clickable rows. setInputs drives it all: it stores the whole input, picks the state,
 * rebuilds the rows if the candidates changed and sets the panel's visibility. The click handlers
 * read the callbacks from the stored input when pressed, so new callbacks work without new rows.
 */
#include "conversation_mention_panel.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/image/orvat_network_image.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/constants/orvat_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kMaxHeight = 240;
// The 36-px avatar plus the 9-px margins above and below it.
constexpr int kRowHeight = 54;
constexpr int kEmptyHeight = 68;
constexpr int kAvatar = 36;

// The nickname is trimmed first, so one made only of blanks reaches userName as empty.
QString shownName(const QObject *context, const ConversationMentionCandidate &candidate)
{
    return userName(context, candidate.nickname.trimmed(),
                    {.userId = QString::number(candidate.userId), .imUserId = candidate.imUserId});
}

} // namespace

QString mentionRoleBadge(const QString &role)
{
    if (role == QLatin1String("owner"))
        return QStringLiteral("群主");
    if (role == QLatin1String("admin"))
        return QStringLiteral("管理员");
    return {};
}

ConversationMentionPanel::ConversationMentionPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("im_mention_panel"));
    setAccessibleName(QStringLiteral("选择要提及的群成员"));
    setAutoFillBackground(true);
    setMaximumHeight(kMaxHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);

    m_spinner = new OrvatImageSpinner(OrvatColors::brand, 20, this);
    m_spinner->setAccessibleName(QStringLiteral("正在加载"));
    // Matches the status line's minimum height; sizeHint counts on the same value whenever there
    // are no rows.
    m_spinner->setFixedHeight(kEmptyHeight);
    column->addWidget(m_spinner);

    auto *statusRow = new QHBoxLayout;
    m_status = new OrvatLabel(this);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setMinimumHeight(kEmptyHeight);
    m_retry = new QPushButton(QStringLiteral("重试"), this);
    m_retry->setFlat(true);
    m_retry->setAccessibleName(QStringLiteral("重试"));
    statusRow->addStretch(1);
    statusRow->addWidget(m_status);
    statusRow->addWidget(m_retry);
    statusRow->addStretch(1);
    column->addLayout(statusRow);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_inputs.onRetry)
            m_inputs.onRetry();
    });

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("im_mention_candidates"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listHost = scroll;
    auto *list = new QWidget(scroll);
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(1);
    m_list->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll);

    setInputs({});
}

void ConversationMentionPanel::setInputs(ConversationMentionPanelInputs inputs)
{
    // Compared before the move replaces the old list. Equal candidates keep their buttons, so a
    // change of the loading flag or a callback does not rebuild the rows.
    const bool sameRows = inputs.candidates == m_inputs.candidates && !m_rows.isEmpty();
    m_inputs = std::move(inputs);
    // Rows win over the other states: results already listed stay up during a new search or after
    // an error. With none, loading hides an earlier failure.
    const bool hasCandidates = !m_inputs.candidates.isEmpty();
    const bool loading = m_inputs.loading && !hasCandidates;
    const bool failed = !loading && m_inputs.error.has_value() && !hasCandidates;
    m_spinner->setVisible(loading);
    m_status->setVisible(!loading && !hasCandidates);
    m_status->setText(failed ? QStringLiteral("成员加载失败") : QStringLiteral("没有匹配的群成员"));
    m_retry->setVisible(failed);
    m_listHost->setVisible(hasCandidates);
    if (!sameRows)
        rebuildRows();
    setVisible(m_inputs.visible);
    updateGeometry();
}

QString ConversationMentionPanel::statusText() const
{
    // isVisibleTo ignores whether the panel itself is shown, so the text can be read while the
    // panel is hidden.
    return m_status->isVisibleTo(this) ? m_status->text() : QString();
}

void ConversationMentionPanel::rebuildRows()
{
    // A rebuild can start inside a row's own click, through onSelected, so the old buttons are
    // deleted later rather than under their running signal.
    for (QPushButton *row : std::as_const(m_rows))
        row->deleteLater();
    m_rows.clear();
    for (qsizetype i = 0; i < m_inputs.candidates.size(); ++i) {
        const ConversationMentionCandidate &candidate = m_inputs.candidates[i];
        auto *row = new QPushButton(m_listHost);
        row->setObjectName(QStringLiteral("im_mention_candidate_") +
                           QString::number(candidate.userId));
        row->setFlat(true);
        row->setFixedHeight(kRowHeight);
        row->setCursor(Qt::PointingHandCursor);
        const QString name = shownName(this, candidate);
        const QString badge = mentionRoleBadge(candidate.role);
        row->setAccessibleName(badge.isEmpty() ? name : name + QLatin1Char(' ') + badge);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 9, 12, 9);
        layout->setSpacing(10);
        auto *avatar = new OrvatNetworkImage(candidate.avatarUrl, row);
        avatar->setFit(ImageFit::Cover);
        avatar->setFixedSize(kAvatar, kAvatar);
        avatar->setMask(QRegion(0, 0, kAvatar, kAvatar, QRegion::Ellipse));
        // The row's children let the mouse through, so a press on the picture or the text still
        // reaches the button.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(avatar);
        auto *label = new OrvatLabel(name, row);
        label->setWordWrap(true);
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label, 1);
        if (!badge.isEmpty()) {
            auto *tag = new OrvatLabel(badge, row);
            QPalette palette = tag->palette();
            palette.setColor(QPalette::WindowText, OrvatColors::brand);
            tag->setPalette(palette);
            tag->setAttribute(Qt::WA_TransparentForMouseEvents);
            layout->addWidget(tag);
        }
        connect(row, &QPushButton::clicked, this, [this, i] {
            // Looks the candidate up at click time; the check covers an old row, still awaiting
            // deletion, whose index is past the end of a shorter list.
            if (i < m_inputs.candidates.size() && m_inputs.onSelected)
                m_inputs.onSelected(m_inputs.candidates[i]);
        });
        // Index i keeps the new rows in order, ahead of the stretch and of old rows not yet
        // deleted.
        m_list->insertWidget(int(i), row);
        m_rows.append(row);
    }
}

QSize ConversationMentionPanel::sizeHint() const
{
    if (!m_inputs.candidates.isEmpty()) {
        const int rows = int(m_inputs.candidates.size());
        // Each row counts 55 with its 1-px gap, plus 8 for the margins: 3 rows give 173, while 5
        // would give 283 and are held to 240.
        return {320, std::min(kMaxHeight, rows * (kRowHeight + 1) + 8)};
    }
    return {320, kEmptyHeight + 8};
}

} // namespace orvat
