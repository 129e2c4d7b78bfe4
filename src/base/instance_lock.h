// The data-folder lock: one holder at a time per data folder, held for the holder's whole life.
//
// It is an advisory lock (flock) on "Bourselle.lock" in the data folder. The kernel releases it
// when the holder ends in any way, kill -9 included, so a lock is never taken as stale while its
// holder runs, whatever its age, and never outlives a dead holder.
#pragma once

#include <string>

class InstanceLock {
public:
    // `holderName` is what a process kept waiting is told holds the folder ("bourselle-cli");
    // empty: the name of the running program.
    explicit InstanceLock(std::string folder, std::string holderName = {});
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
    // The name the current holder wrote beside its process id, or "" when it wrote none.
    std::string holderName() const;
    std::string lockFilePath() const;
    // A description of the last failure of tryAcquire.
    const std::string& errorText() const { return error_; }

private:
    // The holder's process id and name, one line each.
    std::string readHolder() const;

    std::string folder_;
    std::string name_;
    std::string error_;
    int fd_ = -1;
};
