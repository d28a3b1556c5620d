/*
 * Builds the consent page as one column inside a scroll area and afterwards changes just the
 * texts, visibility and enabled state of what it built. The options decide at construction which
 * optional blocks exist; later state arrives through the setters, which store a flag and call
 * refresh() or write to the error label. Clicks leave as signals, so the owner saves the decision,
 * opens the document and reports progress back through the setters.
 */
#include "privacy_consent_content.h"

#include "app/components/common/text/orvat_text_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "legal_section_card.h"
#include "legal_setting_row.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

// Without `name` the label gets an empty object name, as the two labels of the summary box do; a
// named label can be found from outside with findChild().
QLabel *paragraph(const QString &text, const OrvatTextStyle &style, QWidget *parent,
                  const QString &name = QString())
{
    QLabel *label = orvatTextLabel(text, style, parent);
    label->setObjectName(name);
    return label;
}

// The tinted box of the change summary: radius 16, padding 16.
class SummaryBox : public QWidget
{
public:
    SummaryBox(const QString &summary, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("change_summary"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(6);
        layout->addWidget(paragraph(QStringLiteral("本次更新"),
                                    OrvatTextStyles::titleMedium.withColor(OrvatColors::brand),
                                    this));
        layout->addWidget(paragraph(summary, OrvatTextStyles::bodyMedium, this));
    }

protected:
    // The box paints its own tint; child widgets are drawn after their parent, so the two labels
    // end up on top of it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::brandTint);
        painter.drawRoundedRect(rect(), 16, 16);
    }
};

} // namespace

QString PrivacyConsentContent::defaultIntro()
{
    return QStringLiteral(
        "同意后，您可使用手机号登录，并按需使用聊天、发布内容等功能。相机、麦克风、"
        "相册和通讯录等权限会在相关功能需要时另行申请。");
}

QString PrivacyConsentContent::defaultDeclinedText()
{
    return QStringLiteral(
        "您尚未同意隐私政策，暂不进入应用。您可以继续阅读协议，或选择同意后继续。");
}

// `options` is moved into m_options in the initialiser list, so the body must read m_options and
// not the emptied parameter.
PrivacyConsentContent::PrivacyConsentContent(PrivacyConsentContentOptions options, QWidget *parent)
    : QScrollArea(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("privacy_consent_content"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    // Created without a parent on purpose: setWidget() at the end makes the scroll area its owner.
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(16);

    auto *title = paragraph(
        m_options.updated ? QStringLiteral("协议更新") : QStringLiteral("欢迎使用 Sorvane"),
        OrvatTextStyle{24, 700, OrvatColors::text}, content, QStringLiteral("title"));
    title->setAccessibleName(title->text());
    column->addWidget(title);

    // A ready-made notice wins over the date, which is shown with a fixed prefix. With both set,
    // just the notice appears, so the object name "effective" belongs to at most one label.
    if (m_options.effectiveNotice) {
        column->addWidget(paragraph(*m_options.effectiveNotice, OrvatTextStyles::bodySmall, content,
                                    QStringLiteral("effective")));
    } else if (m_options.effectiveDate) {
        column->addWidget(paragraph(QStringLiteral("生效日期：") + *m_options.effectiveDate,
                                    OrvatTextStyles::bodySmall, content,
                                    QStringLiteral("effective")));
    }
    // The test is for presence, not content: an empty but present summary still adds the box.
    if (m_options.changeSummary)
        column->addWidget(new SummaryBox(*m_options.changeSummary, content));

    column->addWidget(
        paragraph(QStringLiteral("请先阅读用户协议和隐私政策，了解我们处理个人信息的目"
                                 "的、方式、范围，以及您享有的权利。"),
                  OrvatTextStyles::bodyMedium, content, QStringLiteral("intro")));
    // A replacement that is present but empty is used as it is; the default text stands in just
    // for an absent one.
    column->addWidget(paragraph(m_options.introReplacement.value_or(defaultIntro()),
                                OrvatTextStyles::bodyMedium, content,
                                QStringLiteral("intro_second")));

    m_documents = new LegalSectionCard(content);
    m_documents->setObjectName(QStringLiteral("documents"));
    for (const QString &label : m_options.documentLabels) {
        auto *row = new LegalSettingRow(label, QString(), m_documents);
        // The lambda keeps its own copy of the label, since the loop reference is gone by the time
        // of a click. The label is also the one thing that tells the receiver which document was
        // meant, so two equal labels could not be told apart.
        connect(row, &LegalSettingRow::clicked, this,
                [this, label] { emit documentRequested(label); });
        m_documents->addRow(row);
    }
    column->addWidget(m_documents);

    // The error and declined labels are always created and hold their place in the column;
    // refresh() shows or hides them, so nothing has to be inserted later.
    m_error = paragraph(QString(), OrvatTextStyles::bodyMedium.withColor(OrvatColors::error),
                        content, QStringLiteral("error"));
    column->addWidget(m_error);
    m_declinedText = paragraph(m_options.declinedReplacement.value_or(defaultDeclinedText()),
                               OrvatTextStyles::bodyMedium.withColor(OrvatColors::secondaryText),
                               content, QStringLiteral("declined"));
    column->addWidget(m_declinedText);

    column->addSpacing(8);
    m_accept = new QPushButton(content);
    m_accept->setObjectName(QStringLiteral("accept"));
    OrvatTheme::applyButtonVariant(m_accept, OrvatButtonVariant::Filled);
    // The button is disabled while saving as well; the check here repeats that rule, so no second
    // request goes out during a save.
    connect(m_accept, &QPushButton::clicked, this, [this] {
        if (!m_saving)
            emit acceptRequested();
    });
    column->addWidget(m_accept);
    // In acknowledge-only mode m_decline stays null, so declineButton() can return null and
    // callers have to test it.
    if (!m_options.acknowledgeOnly) {
        m_decline = new QPushButton(m_options.declineLabel, content);
        m_decline->setObjectName(QStringLiteral("decline"));
        OrvatTheme::applyButtonVariant(m_decline, OrvatButtonVariant::Text);
        connect(m_decline, &QPushButton::clicked, this, [this] {
            if (!m_saving)
                emit declineRequested();
        });
        column->addWidget(m_decline, 0, Qt::AlignHCenter);
    }
    // Takes up spare height on a tall window, which keeps the column packed at the top.
    column->addStretch();
    setWidget(content);
    // Has to come last: it uses the error, declined and accept pointers, which have no value until
    // the code above assigns them. It also gives the accept button its first text.
    refresh();
}

// Leaves the error and the declined text as they are; an owner that retries after a failure clears
// the error itself.
void PrivacyConsentContent::setSaving(bool saving)
{
    m_saving = saving;
    refresh();
}

void PrivacyConsentContent::setDeclined(bool declined)
{
    m_declined = declined;
    refresh();
}

// std::nullopt empties the label and hides it. The label's text is the stored error state, which
// is why a message survives later calls of setSaving() and setDeclined().
void PrivacyConsentContent::setErrorMessage(const std::optional<QString> &message)
{
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
}

// Derives the widgets from the flags, the options and the error label's text, so it can run
// repeatedly and in any order with the setters. Saving overrides the button text: in
// acknowledge-only mode it goes from "我知道了" to "正在保存" and back once saving ends.
void PrivacyConsentContent::refresh()
{
    m_error->setVisible(!m_error->text().isEmpty());
    m_declinedText->setVisible(m_declined);
    if (m_saving)
        m_accept->setText(QStringLiteral("正在保存"));
    else
        m_accept->setText(m_options.acknowledgeOnly ? QStringLiteral("我知道了")
                                                    : QStringLiteral("同意并继续"));
    m_accept->setEnabled(!m_saving);
    if (m_decline)
        m_decline->setEnabled(!m_saving);
}

} // namespace orvat
