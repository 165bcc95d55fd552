#include "widgets/frame/DescriptorReserve.h"

#include "core/failures/Exception.h"

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>

namespace iniview {

namespace {

// What Qt takes to start and show a box: its X connection, the event loops' wakeup
// descriptors of the main thread, the X event reader and the paint thread, the caches it maps,
// and one for a window's shared memory while it is sized. Twice the 6 it took here.
constexpr long forBox = 12;

// A whole session took 10 here, besides one for each of the finder's threads (one per CPU:
// each thread's event loop holds a descriptor); twice that, because a desktop adds its
// session bus, the accessibility bridge and a platform theme.
long forSession()
{
    return 24 + std::max(1, QThread::idealThreadCount());
}

void require(long free, long needed)
{
    if (free < needed)
        throw Exception(std::strerror(EMFILE));
}

} // namespace

DescriptorReserve::DescriptorReserve()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const long most = std::max(forBox, forSession());
    const rlim_t end = std::min<rlim_t>(limit.rlim_cur, INT_MAX);
    // Number by number, so that the count takes no descriptor of its own and stops at `most`.
    for (rlim_t fd = 0; fd < end && free_ < most; ++fd) {
        if (fcntl(static_cast<int>(fd), F_GETFD) == -1 && errno == EBADF)
            ++free_;
    }
}

void DescriptorReserve::RequireForBox() const
{
    require(free_, forBox);
}

void DescriptorReserve::RequireForSession() const
{
    require(free_, forSession());
}

} // namespace iniview
