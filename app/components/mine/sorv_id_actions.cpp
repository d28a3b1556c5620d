/*
 * Copies a number to the clipboard with a toast, and tests whether a QR payload can be built from
 * it.
 */
#include "sorv_id_actions.h"

#include "app/components/common/overlay/orvat_toast.h"
#include "app/utils/personal_qr_payload.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

namespace orvat {

void copySorvId(QWidget *context, const QString &sorvId)
{
    if (sorvId.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(sorvId);
    if (context && context->isVisible())
        OrvatToast::show(context, QStringLiteral("Sorv_ID 已复制"), OrvatToastType::Success);
}

bool sorvQrAvailable(const QString &sorvId)
{
    if (sorvId.isEmpty())
        return false;
    try {
        // The result is dropped: the call is made only to see whether it throws.
        personalQrPayload(sorvId);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace orvat
