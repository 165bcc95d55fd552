#include "ui/ShownFileCheck.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace iniview {

namespace {

// The stack of the check's thread: it holds no large object.
constexpr std::size_t stackSize = 256u << 10;
constexpr std::size_t pieceSize = 256u << 10;

// What the path names, as stat tells it through symbolic links.
struct Identity
{
    int error = ENOENT;
    bool regular = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};
};

Identity identityOf(const struct stat &status)
{
    Identity id;
    id.error = 0;
    id.regular = S_ISREG(status.st_mode);
    id.device = status.st_dev;
    id.inode = status.st_ino;
    id.size = status.st_size;
    id.modified = status.st_mtim;
    id.changed = status.st_ctim;
    return id;
}

Identity identify(const std::string &path)
{
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0) {
        Identity id;
        id.error = errno;
        return id;
    }
    return identityOf(status);
}

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The same file with the same size and modification time: its bytes are as they were unless
// a writer set the time back.
bool sameContentStamp(const Identity &a, const Identity &b)
{
    return !a.error && !b.error && a.device == b.device && a.inode == b.inode && a.size == b.size
        && sameTime(a.modified, b.modified);
}

bool sameAll(const Identity &a, const Identity &b)
{
    return sameContentStamp(a, b) && sameTime(a.changed, b.changed);
}

// The digest of the bytes a read of `path` takes now (no more than its size at the open),
// and the identity of the file opened; nothing when it cannot be read or `stop` is set.
// Opened without the read lease a load takes, so a writer never waits for a check.
bool digestOf(const std::string &path, const std::atomic<bool> &stop, std::vector<char> &piece,
    QByteArray &digest, Identity &opened)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status = {};
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (ok) {
        const int flags = ::fcntl(fd, F_GETFL);
        ok = flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const std::size_t size = ok ? std::size_t(std::max<off_t>(status.st_size, 0)) : 0;
    for (std::size_t at = 0; ok && at < size;) {
        if (stop) {
            ok = false;
            break;
        }
        const ssize_t got = ::pread(fd, piece.data(), std::min(piece.size(), size - at), off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0; // shorter than its size: what is there is what a read takes
            break;
        }
        hash.addData(QByteArrayView(piece.data(), got));
        at += std::size_t(got);
    }
    ::close(fd);
    if (!ok)
        return false;
    digest = hash.result();
    opened = identityOf(status);
    return true;
}

} // namespace

struct ShownFileCheck::Shared
{
    ShownFileCheck *owner = nullptr;
    std::mutex lock;
    std::condition_variable wake;
    std::atomic<bool> stop = false;
    // Requests, under the lock.
    std::uint64_t generation = 0;
    std::string path;
    Identity loaded;
    bool takeBase = false;
    bool check = false;
    // The generation whose verdicts the owner takes; on its thread.
    std::uint64_t current = 0;

    // What the thread holds of the file shown.
    struct Base
    {
        Identity id;
        bool digested = false;
        QByteArray digest;
        // The verdict of the last comparison of bytes, and the file it was made on.
        bool compared = false;
        Identity comparedId;
        Verdict comparedVerdict = Verdict::same;
    };

    Base baseOf(const std::string &shown, const Identity &at, std::vector<char> &piece) const
    {
        Base base;
        base.id = at;
        if (at.error || !at.regular || std::size_t(at.size) > ReadLimit)
            return base;
        Identity opened;
        // Counts only when the file read is the one shown, unchanged since, and still at the
        // path once read.
        if (digestOf(shown, stop, piece, base.digest, opened) && sameAll(opened, at)
            && sameAll(identify(shown), at))
            base.digested = true;
        return base;
    }

    Verdict decide(const std::string &shown, Base &base, std::vector<char> *piece) const
    {
        const Identity now = identify(shown);
        if (now.error == ENOENT || now.error == ENOTDIR)
            return Verdict::removed;
        if (now.error || !now.regular || base.id.error || !base.id.regular)
            return Verdict::changed;
        if (sameAll(now, base.id))
            return Verdict::same;
        if (now.size != base.id.size)
            return Verdict::changed;
        // The file last compared, unchanged since: its bytes are not read again for every
        // change heard in the folders on the way.
        if (base.compared && sameAll(now, base.comparedId))
            return base.comparedVerdict;
        if (piece && base.digested && std::size_t(now.size) <= ReadLimit) {
            QByteArray digest;
            Identity opened;
            if (digestOf(shown, stop, *piece, digest, opened)) {
                base.compared = sameAll(opened, now);
                base.comparedId = now;
                base.comparedVerdict = digest == base.digest ? Verdict::same : Verdict::changed;
                return base.comparedVerdict;
            }
        }
        // Past the bound, or not readable now (its mode changed, say): by what stat tells.
        return sameContentStamp(now, base.id) ? Verdict::same : Verdict::changed;
    }
};

ShownFileCheck::ShownFileCheck(QObject *parent)
    : QObject(parent)
    , shared_(std::make_shared<Shared>())
{
    shared_->owner = this;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return;
    // Where no thread can start (a process or memory limit), the checks run here, reading
    // nothing.
    started_ = pthread_attr_setstacksize(&attributes, stackSize) == 0
        && pthread_create(&thread_, &attributes, &ShownFileCheck::run, shared_.get()) == 0;
    pthread_attr_destroy(&attributes);
}

ShownFileCheck::~ShownFileCheck()
{
    if (!started_)
        return;
    {
        const std::lock_guard<std::mutex> held(shared_->lock);
        shared_->stop = true;
    }
    shared_->wake.notify_one();
    pthread_join(thread_, nullptr);
}

void ShownFileCheck::Shown(const QString &path)
{
    const std::string native = QFile::encodeName(path).toStdString();
    Identity loaded = path.isEmpty() ? Identity() : identify(native);
    {
        const std::lock_guard<std::mutex> held(shared_->lock);
        shared_->current = ++shared_->generation;
        shared_->path = path.isEmpty() ? std::string() : native;
        shared_->loaded = loaded;
        shared_->takeBase = !path.isEmpty();
        shared_->check = false;
    }
    if (started_)
        shared_->wake.notify_one();
}

void ShownFileCheck::Recheck()
{
    std::string path;
    Identity loaded;
    {
        const std::lock_guard<std::mutex> held(shared_->lock);
        if (shared_->path.empty())
            return;
        shared_->check = true;
        path = shared_->path;
        loaded = shared_->loaded;
    }
    if (started_) {
        shared_->wake.notify_one();
        return;
    }
    Shared::Base base;
    base.id = loaded;
    emit Decided(shared_->decide(path, base, nullptr));
}

void *ShownFileCheck::run(void *data)
{
    Shared &shared = *static_cast<Shared *>(data);
    std::vector<char> piece;
    try {
        piece.resize(pieceSize);
    } catch (...) {
        // No room for a piece: decided by what stat tells.
    }
    std::vector<char> *reading = piece.empty() ? nullptr : &piece;
    Shared::Base base;
    for (;;) {
        std::unique_lock<std::mutex> held(shared.lock);
        shared.wake.wait(held, [&] { return shared.stop || shared.takeBase || shared.check; });
        if (shared.stop)
            return nullptr;
        const std::uint64_t generation = shared.generation;
        const std::string path = shared.path;
        const Identity loaded = shared.loaded;
        const bool takeBase = shared.takeBase;
        const bool check = shared.check;
        shared.takeBase = shared.check = false;
        held.unlock();

        if (takeBase) {
            if (reading) {
                base = shared.baseOf(path, loaded, *reading);
            } else {
                base = Shared::Base();
                base.id = loaded;
            }
        }
        if (!check)
            continue;
        const Verdict verdict = shared.decide(path, base, reading);
        ShownFileCheck *owner = shared.owner;
        // Taken on the owner's thread, unless a newer file was shown meanwhile; dropped if the
        // owner is gone, which waits for this thread first.
        QMetaObject::invokeMethod(
            owner,
            [owner, generation, verdict, &shared] {
                std::uint64_t current;
                {
                    const std::lock_guard<std::mutex> taken(shared.lock);
                    current = shared.current;
                }
                if (generation == current)
                    emit owner->Decided(verdict);
            },
            Qt::QueuedConnection);
    }
}

} // namespace iniview
