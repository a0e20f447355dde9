/*
 * Runs the transfer on a thread that shares the result, the error and the done flag by reference.
 * The caller serves events until done, aborts the transfer if that wait returns false, and joins
 * the thread before reading either result.
 */
#include "app/WorkerTransfer.h"

#include "platform/Shutdown.h"

#include <atomic>
#include <exception>
#include <thread>

QByteArray RunTransferServingEvents(const std::function<QByteArray(THttpAbort& abort)>& transfer) {
    THttpAbort abort;
    std::atomic<bool> done{false};
    QByteArray result;
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            result = transfer(abort);
        } catch (...) {
            error = std::current_exception();
        }
        done.store(true, std::memory_order_release);
    });
    if (!WaitServingEvents([&] { return done.load(std::memory_order_acquire); }, true))
        abort.Abort();
    worker.join();
    if (error) std::rethrow_exception(error);
    return result;
}
