#pragma once

#include <QEventLoop>
#include <chrono>
#include <functional>

namespace cotelor {

// Blocks in a nested event loop until `limite` has passed or something
// connected by `despertar` quits the loop (a byte arrived, a connection was
// made or lost). `listo` is looked at first, so a condition already met costs
// no wait. Nothing spins: the loop sleeps in the system until an event comes.
// Window events keep running meanwhile, as every wait of the link needs.
void EsperarEnBucle(std::chrono::milliseconds limite, const std::function<bool()>& listo,
                    const std::function<void(QEventLoop&)>& despertar);

}  // namespace cotelor
