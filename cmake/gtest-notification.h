/* GoogleTest's Notification for the win32 thread model of Debian's MinGW-w64
 * GCC 12, which has no std::mutex or std::condition_variable: a flag polled
 * by the waiting thread.  GoogleTest uses the class only in its own thread
 * tests; ours run on one thread.  Force-included into GoogleTest and the
 * tests of the Windows build, with GTEST_HAS_NOTIFICATION_=1. */
#ifndef VEMO_GTEST_NOTIFICATION_H
#define VEMO_GTEST_NOTIFICATION_H
#ifdef __cplusplus
#include <atomic>

namespace testing {
namespace internal {
class Notification {
public:
    Notification() : notified_(false) {}
    Notification(const Notification &) = delete;
    Notification &operator=(const Notification &) = delete;
    void Notify() { notified_.store(true); }
    void WaitForNotification()
    {
        while (!notified_.load()) {
        }
    }

private:
    std::atomic<bool> notified_;
};
} // namespace internal
} // namespace testing
#endif
#endif
