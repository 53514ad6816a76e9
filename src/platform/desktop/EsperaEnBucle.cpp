/*
 * Waits in a nested QEventLoop. A single-shot precise timer quits the loop at the limit, and
 * despertar connects its own signals to the same loop.
 */
#include "platform/desktop/EsperaEnBucle.h"

#include <QTimer>
#include <algorithm>
#include <climits>

namespace cotelor {

void EsperarEnBucle(std::chrono::milliseconds limite, const std::function<bool()>& listo,
                    const std::function<void(QEventLoop&)>& despertar) {
    if (limite.count() <= 0 || (listo && listo())) return;
    QEventLoop bucle;
    QTimer plazo;
    plazo.setSingleShot(true);
    plazo.setTimerType(Qt::PreciseTimer);
    QObject::connect(&plazo, &QTimer::timeout, &bucle, &QEventLoop::quit);
    if (despertar) despertar(bucle);
    // QTimer takes an int of milliseconds, so longer limits are cut to INT_MAX.
    plazo.start(static_cast<int>(std::min<long long>(limite.count(), INT_MAX)));
    bucle.exec();
}

}  // namespace cotelor
