#pragma once

#include "app/components/legal/legal_page_scaffold.h"
#include "framework/json/json.h"
#include "framework/widgets/provider_watcher.h"

namespace orvat {

// One page of the signed-in account's consent history ("协议同意记录"): a
// card per record, newest first, and "更早的记录" to the next page. Signed
// out it only says so and fetches nothing.
class LegalHistoryPage : public LegalPageScaffold
{
    Q_OBJECT
public:
    explicit LegalHistoryPage(const QString &cursor, QWidget *parent = nullptr);

    const QString &cursor() const { return m_cursor; }

    void retry();
    void openOlder(const QString &cursor);
    void openDocument(const OrderedJson &document);

protected:
    bool event(QEvent *event) override;

private:
    void refresh();
    void showBody(const QString &key, QWidget *body);

    QString m_cursor;
    ProviderWatcher m_watcher;
    QString m_shownKey;
};

} // namespace orvat
