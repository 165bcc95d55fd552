#pragma once

namespace iniview {

// The descriptors the process may still open under its limit (RLIMIT_NOFILE), counted before
// Qt starts, against what Qt and the viewer take. Qt cannot be left to run short: GLib ends
// the process when a thread gets no descriptor for its event loop, and libxcb waits for ever
// for the reply that brings a window's shared memory when the descriptor in it cannot be
// received.
class DescriptorReserve
{
public:
    // Counts the free descriptors, the numbers below the soft limit that no open descriptor
    // holds, up to the most that is asked for below.
    DescriptorReserve();

    // Raises Exception "Too many open files" when fewer were free than Qt needs to start and
    // show one message box.
    void RequireForBox() const;
    // Raises it when fewer were free than a whole session takes at its peak: Qt with its
    // windows, the file dialog and a file being read.
    void RequireForSession() const;

private:
    long free_ = 0;
};

} // namespace iniview
