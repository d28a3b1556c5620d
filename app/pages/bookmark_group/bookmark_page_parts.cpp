/*
 * Builds the labels, buttons and progress line of the bookmark pages and the frame they are laid
 * out in. The small helpers set the object name they are given, along with the font, colour or
 * variant, and return a widget owned by the parent passed in. frame() stacks the app bar over a
 * scrolling body and ties `reload` to three triggers: a full pull, F5 and the window coming back.
 */
#include "bookmark_page_parts.h"

#include "app/components/bookmark_group/bookmark_keyboard_back.h"
#include "app/components/common/bars/orvat_busy_line.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/platform/platform_providers.h"
#include "framework/state/provider_container.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace orvat::bookmarkpage {

OrvatLabel *label(const QString &key, QWidget *parent, int size, int weight, bool secondary)
{
    auto *label = new OrvatLabel(parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    label->setFont(orvatFont(size, weight));
    label->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg((secondary ? OrvatColors::secondaryText : OrvatColors::text).name()));
    return label;
}

QPushButton *button(const QString &text, const QString &key, const char *variant, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(key);
    button->setAccessibleName(text);
    button->setProperty("orvatVariant", QString::fromLatin1(variant));
    // Wrapping both sides compares the characters; comparing the bare `const char *` values would
    // compare addresses.
    if (QLatin1String(variant) == QLatin1String("filled"))
        button->setMinimumHeight(44);
    return button;
}

QProgressBar *thinProgress(const QString &key, QWidget *parent)
{
    return orvatBusyLine(key, QStringLiteral("加载中"), parent);
}

OrvatPullRefreshArea *frame(QWidget *page, ProviderContainer &container, QWidget *appBar,
                            QWidget *body, std::function<void()> leave,
                            std::function<void()> reload, const QString &scrollKey)
{
    auto *scroll = new OrvatPullRefreshArea(container.read(clockProvider));
    scroll->onRefresh = [scroll, reload] {
        // The mark goes on before the reload starts, so a reload that ends at once and calls
        // setRefreshing(false) is not overruled afterwards.
        scroll->setRefreshing(true);
        reload();
    };
    if (!scrollKey.isEmpty())
        scroll->setObjectName(scrollKey);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    // Must follow setWidget(), which switches this property on for the widget it takes.
    body->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);

    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    contentColumn->addWidget(appBar);
    contentColumn->addWidget(scroll, 1);

    auto *keyboardBack = new BookmarkKeyboardBack(content, std::move(leave), reload,
                                                  container.read(appLifecycleProvider), page);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(keyboardBack);
    // F5 reads the groups again too.
    auto *refreshKey = new QShortcut(QKeySequence::Refresh, page);
    // `reload` is moved only here, at its last use; the pull handler and the keyboard back above
    // hold their own copies.
    QObject::connect(refreshKey, &QShortcut::activated, page, std::move(reload));
    return scroll;
}

} // namespace orvat::bookmarkpage
