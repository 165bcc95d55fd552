#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <pthread.h>

namespace iniview {

// Tells whether the file at a chosen path now holds other bytes than those shown, as a read
// of that path would find them: it follows the path (a folder renamed and made again, a
// symbolic link pointed elsewhere), not the file first opened, and a change of a file's mode,
// owner or times alone is no change. Decided on a thread of its own, one decision at a time;
// requests that come while one runs make one more.
//
// The work is bounded: a decision reads no file of more than ReadLimit bytes. Up to it, the
// bytes are compared (by a digest of those shown, taken right after they were read); past
// it, a file counts as changed when its size, its modification time or the file the path
// names differs, and as unchanged when only its mode, owner or change time does.
class ShownFileCheck : public QObject
{
    Q_OBJECT

public:
    enum class Verdict { same, changed, removed };
    static constexpr std::size_t ReadLimit = std::size_t(64) << 20;

    explicit ShownFileCheck(QObject *parent = nullptr);
    // Waits for a decision under way, which stops at its next piece read.
    ~ShownFileCheck() override;

    // The file at `path` was just read whole and shown; empty: nothing is shown. Takes its
    // identity now and its digest on the thread.
    void Shown(const QString &path);
    // Something at the path may have changed: decides again, then emits Decided.
    void Recheck();

signals:
    // What a read of the path shown would find, against what is shown.
    void Decided(iniview::ShownFileCheck::Verdict verdict);

private:
    struct Shared;
    static void *run(void *shared);

    std::shared_ptr<Shared> shared_;
    pthread_t thread_ {};
    bool started_ = false;
};

} // namespace iniview

Q_DECLARE_METATYPE(iniview::ShownFileCheck::Verdict)
