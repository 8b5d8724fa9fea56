// A full disk for tests, never outside the test's own folder: a small tmpfs
// mounted on a folder of the test (needs root; skipped with a reason otherwise),
// or a child process whose files may not grow beyond a limit (any user).
#pragma once

#include <QString>

#include <functional>

namespace zendra::test {

class SmallFileSystem {
public:
    // Mounts a tmpfs of `bytes` on `folder` (created when missing).
    explicit SmallFileSystem(const QString& folder, qint64 bytes = 64 * 1024);
    // Unmounts it again.
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    // Why it could not be mounted.
    const QString& skipReason() const { return skipReason_; }
    // Fills what is left, so that the next write fails with "no space".
    void fill();

private:
    QString folder_;
    bool mounted_ = false;
    QString skipReason_;
};

// Runs `body` in a child process in which a write that makes a file larger than
// `limit` bytes fails (EFBIG; SIGXFSZ is ignored). Returns what `body` returned,
// or -1 when the child did not end normally. `body` must only touch files.
int runWithFileSizeLimit(qint64 limit, const std::function<int()>& body);

} // namespace zendra::test
