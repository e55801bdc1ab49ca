/* The C++ runtime linked into the Linux deliverables was built against
   glibc 2.36, and its std::random_device takes entropy from arc4random, new
   in that release. This definition, private to each binary, keeps them
   loading on glibc 2.35: the same kind of random bytes, from the kernel
   through getrandom (glibc 2.25). Like glibc's, it never fails; without a
   source of entropy it stops the process. */
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/random.h>

__attribute__((visibility("hidden"))) uint32_t arc4random(void)
{
    uint32_t value;
    for (;;)
    {
        const ssize_t got = getrandom(&value, sizeof value, 0);
        if (got == (ssize_t)sizeof value)
            return value;
        if (got < 0 && errno != EINTR)
            abort();
    }
}
