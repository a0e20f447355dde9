/*
 * Lifts the process's open-file soft limit toward a requested value through getrlimit and
 * setrlimit.
 */
#include "platform/DescriptorLimit.h"

#include <climits>
#include <sys/resource.h>

long RaiseDescriptorLimit(long wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    // Wanted, capped at the hard limit unless that is unlimited; e.g. wanted 4096 with hard limit
    // 1024 gives 1024.
    const rlim_t target = limit.rlim_max == RLIM_INFINITY || rlim_t(wanted) < limit.rlim_max
                              ? rlim_t(wanted)
                              : limit.rlim_max;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < target) {
        limit.rlim_cur = target;
        // After a failed set the limit is read again, so the return value reports what is really
        // in force.
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? LONG_MAX : long(limit.rlim_cur);
}
