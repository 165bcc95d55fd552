#include "widgets/frame/DescriptorReserve.h"

#include "core/failures/Exception.h"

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

// What a whole session took at its peak here (the main window, the file dialog with its
// folder watch and reader thread, a file being read, find, a box over it all): 12, whatever
// the number of CPUs, as the search threads hold none. Twice that, since a desktop adds its
// session bus, the accessibility bridge and a platform theme.
constexpr long forSession = 24;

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
    const rlim_t end = std::min<rlim_t>(limit.rlim_cur, INT_MAX);
    // Number by number, so that the count takes no descriptor of its own and stops at the most
    // asked for.
    for (rlim_t fd = 0; fd < end && free_ < forSession; ++fd) {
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
    require(free_, forSession);
}

} // namespace iniview
