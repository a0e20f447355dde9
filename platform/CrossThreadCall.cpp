#include "platform/CrossThreadCall.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Held while a call is posted, and taken by the call before it reads anything it carries, so
// everything the poster wrote before, the call itself included, is visible to it. One for the
// process, as a call can reach nothing of its own before it holds the lock.
std::mutex posting;

struct Handover {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

// Travels with a blocking call: it goes when the call has run, or when the call is dropped
// undelivered, and either way lets the caller go on.
class Release {
public:
    explicit Release(std::shared_ptr<Handover> handover) : FHandover(std::move(handover)) {}
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;
    ~Release() {
        std::lock_guard guard(FHandover->lock);
        FHandover->done = true;
        FHandover->ended.notify_all();
    }

private:
    std::shared_ptr<Handover> FHandover;
};

} // namespace

void PostToThreadOf(QObject* receiver, std::function<void()> call) {
    if (!receiver) return;
    std::lock_guard published(posting);
    QMetaObject::invokeMethod(
        receiver,
        [call = std::move(call)] {
            { std::lock_guard seen(posting); }
            call();
        },
        Qt::QueuedConnection);
}

void CallOnThreadOf(QObject* receiver, std::function<void()> call) {
    if (!receiver) return;
    if (receiver->thread() == QThread::currentThread()) {
        call();
        return;
    }
    auto handover = std::make_shared<Handover>();
    PostToThreadOf(receiver, [release = std::make_shared<Release>(handover),
                              call = std::move(call)] { call(); });
    std::unique_lock waiting(handover->lock);
    handover->ended.wait(waiting, [&] { return handover->done; });
}
