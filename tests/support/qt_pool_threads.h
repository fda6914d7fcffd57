// Qt paints large areas with the threads of its global pool. A pool thread lets go of its thread data only
// after the pool has counted it as ended, so one that ends while the test program exits can leave that data
// to the leak checker. Pool threads that end as soon as they are idle have long finished by then.
#pragma once

#include <QThreadPool>

namespace pvx::test {

inline void EndIdlePoolThreadsAtOnce() { QThreadPool::globalInstance()->setExpiryTimeout(0); }

}  // namespace pvx::test
