// The device busy mark (SETUP.UPLDBusy) that keeps two uploads, also from two
// workstations, off one device. With DisableLock on, marking always succeeds and
// the table is left alone. Belongs to the thread of the context's connection;
// job threads build their own on their own connection.
#pragma once

#include "catalogue/operations/operation_context.h"

namespace zendra::catalogue {

enum class MarkAttempt {
    Marked,        // this call set the mark (or DisableLock is on)
    HeldElsewhere, // the mark was set when this call tried: another job is loading it
    Failed,        // the device is unknown or the database refused
};

class BusyFlag {
public:
    explicit BusyFlag(const OperationContext& context) : context_(context) {}

    // Marks the device busy only when it is not: one atomic statement, so two
    // connections racing for one device never both win.
    MarkAttempt TryMark(int device) const;
    bool TryMarkBusy(int device) const { return TryMark(device) == MarkAttempt::Marked; }

    // Unconditional set and clear; false for an unknown device.
    bool SetBusy(int device) const;
    bool ClearBusy(int device) const;
    // The stored mark; false for an unknown device or after an error.
    bool IsBusy(int device) const;
    // Every device not busy.
    bool UnblockAll() const;
    // Opens the connection again when the server dropped it, so that a mark
    // set before can still be cleared; true when it was dropped and works again.
    bool RestoreConnection() const;

private:
    bool write(int device, bool busy) const;

    const OperationContext& context_;
};

// Holds a device's busy mark from a successful TryMarkBusy until it goes away,
// also when the job's exchange fails or throws; a mark it did not set (another
// workstation's) is never cleared.
class BusyMarkGuard {
public:
    BusyMarkGuard(const BusyFlag& busy, int device) : busy_(busy), device_(device) {}
    ~BusyMarkGuard() {
        if (marked_ && !busy_.ClearBusy(device_) && busy_.RestoreConnection())
            busy_.ClearBusy(device_); // the connection was lost during the job
    }
    BusyMarkGuard(const BusyMarkGuard&) = delete;
    BusyMarkGuard& operator=(const BusyMarkGuard&) = delete;

    bool acquire() {
        attempt_ = busy_.TryMark(device_);
        marked_ = attempt_ == MarkAttempt::Marked;
        return marked_;
    }
    // After a failed acquire: whether another job held the mark (not an error).
    bool heldElsewhere() const { return attempt_ == MarkAttempt::HeldElsewhere; }

private:
    const BusyFlag& busy_;
    int device_;
    bool marked_ = false;
    MarkAttempt attempt_ = MarkAttempt::Failed;
};

} // namespace zendra::catalogue
