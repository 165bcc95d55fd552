#pragma once

namespace iniview {

// Threads that Qt starts and then waits for without telling whether they could start: a task
// given to a thread that could not be started (no address space for its stack, no process
// left under a pids or process limit) never runs, and its caller waits for ever.
// - Qt's raster painting splits a large fill across Qt's global thread pool and waits for
//   every part; so does the pool's end at exit.
// - The session bus connection, which the accessibility bridge opens when a window first
//   asks for it, waits for the thread that runs the bus's connections.
// Start brings both into being before any window is made, each only once a thread of the same
// stack has been started and ended by us, and keeps the pool's one thread for the life of the
// pool, so that no paint ever needs a thread started later.
class ToolkitThreads
{
public:
    // Call once the Qt application object exists and before any window is made. Raises
    // Exception with the system's text when a thread cannot be started; Qt is then left
    // waiting for none.
    static void Start();
};

} // namespace iniview
