// The data-folder lock: one holder at a time per data folder, held for the holder's whole life.
//
// It is an advisory lock (flock) on "Bourselle.lock" in the data folder. The kernel releases it
// when the holder ends in any way, kill -9 included, so a lock is never taken as stale while its
// holder runs, whatever its age, and never outlives a dead holder.
#pragma once

#include <string>

class InstanceLock {
public:
    explicit InstanceLock(std::string folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result { Acquired, HeldByOther, Error };
    // Tries once, without waiting.
    Result tryAcquire();
    void release();
    bool isHeld() const { return fd_ >= 0; }

    // The process id the current holder wrote, or 0 when unknown or when that process no
    // longer exists.
    long holderPid() const;
    std::string lockFilePath() const;
    // A description of the last failure of tryAcquire.
    const std::string& errorText() const { return error_; }

private:
    std::string folder_;
    std::string error_;
    int fd_ = -1;
};
