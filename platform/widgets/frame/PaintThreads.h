#pragma once

namespace iniview {

// Qt's raster painting splits a large fill across Qt's global thread pool and waits for every
// part. A part handed to a pool thread that could not be started (no address space for its
// stack, no process left under a pids or process limit) never runs, and the paint then waits
// for ever; so would the pool's end at exit. Start brings the pool's one thread into being
// before any window shows and keeps it for the life of the pool, so that no paint ever needs
// a thread started later.
class PaintThreads
{
public:
    // Call once the Qt application object exists and before any window is shown. Raises
    // Exception with the system's text when the thread cannot be started; the pool is then
    // left as it was.
    static void Start();
};

} // namespace iniview
