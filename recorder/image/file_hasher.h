#pragma once
// Hashes the files of a streaming image on a few threads beside the reading and the
// writing, so SHA-256 runs next to them instead of between them. The stream reads each
// source once into buffers lent by the hasher, hands each piece over and copies out of
// it while a worker hashes it; space is lent again only once it has been hashed, so both
// see the same bytes, the ones that go onto the disc.
//
// One file's bytes must be hashed in order, so every file is bound to one worker; several
// files are hashed at once when the stream runs ahead of one core's SHA-256. Small files
// share a buffer, each on its own pages, so a buffer is not spent on a few bytes. A
// caller that must wait for hashing hashes queued pieces itself instead, in their
// worker's place: on a busy machine a worker may not run for milliseconds after waking.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/checksums/checksums.h"
#include "recorder/image/image_stream.h"

namespace lodestack::image {

class FileHasher {
public:
    // One worker per core, within reason.
    static std::size_t defaultWorkerCount();

    // Digests are appended to `digests` in the order the files end; read them only
    // after finishAll(). With no thread to be had, the caller's thread hashes everything.
    explicit FileHasher(std::vector<FileDigest>& digests,
                        std::size_t workers = defaultWorkerCount());
    ~FileHasher();
    FileHasher(const FileHasher&) = delete;
    FileHasher& operator=(const FileHasher&) = delete;

    // Room for the current file's next bytes, at least 64 KiB. Only when every buffer is
    // still being hashed does it wait, hashing beside the workers until half are free.
    // Until hash() is called, the same room is lent again.
    std::span<std::byte> lend();
    // The first `length` bytes of the room just lent are the current file's next bytes;
    // with `endsFile`, its last ones, and its digest is kept under that path on the disc.
    void hash(std::size_t length, std::string endsFile = {});
    // Waits until every file ended so far has its digest.
    void finishAll();

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    struct Piece {
        std::size_t buffer = 0;
        std::size_t offset = 0;
        std::size_t length = 0;
        std::size_t footprint = 0;       // the buffer space it holds until hashed
        std::size_t digestSlot = kNone;  // set on a file's last piece
    };

    struct Buffer {
        std::unique_ptr<std::byte[]> bytes;
        std::size_t piecesInFlight = 0;
    };

    struct Worker {
        std::deque<Piece> queue;
        std::size_t queuedBytes = 0;  // footprints queued or being hashed
        bool awake = false;
        bool hashing = false;  // a piece of its queue is being hashed, by it or a helper
        std::condition_variable wake;
        checksums::Sha256 hash;  // of the file being hashed; only this worker touches it
        std::thread thread;
    };

    void startWorkers(std::size_t count);
    Worker& workerForCurrentFile();
    // These need m_mutex held by `lock`.
    void wakeIdleWorkers();
    void helpUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done);
    bool hashNextPiece(std::unique_lock<std::mutex>& lock, Worker& worker);
    void run(Worker& worker);

    std::vector<FileDigest>& m_digests;
    std::vector<Buffer> m_buffers;

    std::mutex m_mutex;
    std::condition_variable m_progress;  // a buffer came free or a piece was hashed
    std::vector<std::size_t> m_freeBuffers;
    std::size_t m_filling = kNone;  // the buffer pieces are read into
    std::size_t m_fillOffset = 0;
    std::size_t m_fileWorker = kNone;  // the worker of the file being streamed
    std::size_t m_lastWorker = 0;      // the worker of the file streamed before
    std::deque<FileDigest> m_ended;    // files ended since the last finishAll(), in order
    std::size_t m_endedBase = 0;       // digest slot of m_ended.front()
    std::size_t m_unfinished = 0;      // pieces queued or being hashed
    std::size_t m_waiting = 0;         // callers waiting for progress
    bool m_stopping = false;
    std::vector<std::unique_ptr<Worker>> m_workers;  // last: started once all above exists
};

}  // namespace lodestack::image
