#pragma once

#include "framework/widgets/consumer_widget.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

namespace orvat {

class MineSettingRow;
class ProviderContainer;

// "允许通过手机通讯录找到我": the account's consent to be found through other
// people's address books. The row reads "重试", "加载中…", "待确认", "已开启"
// or "已关闭"; a tap after a failure reloads, otherwise it asks (the notice
// before the first consent, else whether to turn it off or on) and saves the
// answer, unless the session changed or is ending meanwhile.
class ContactDiscoverySetting : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit ContactDiscoverySetting(QWidget *parent = nullptr);

    MineSettingRow *row() const { return m_row; }

protected:
    void rebuild() override;

private:
    void tapped();
    static QCoro::Task<> askAndSave(QPointer<ContactDiscoverySetting> self,
                                    ProviderContainer *container);
    static QCoro::Task<> reload(ProviderContainer *container);

    MineSettingRow *m_row;
};

} // namespace orvat
