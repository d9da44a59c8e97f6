#pragma once
// Hashes the files of a streaming image on a second thread, so SHA-256 runs beside the
// reading and the writing instead of between them. The stream reads each source once,
// into one of a few buffers lent by the hasher, hands it over and copies out of it
// while the hasher works; a buffer is lent again only once it has been hashed, so both
// see the same bytes, the ones that go onto the disc.

#include <condition_variable>
#include <cstddef>
#include <deque>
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
    // Digests are appended to `digests` in the order the files end; read them only
    // after finishAll().
    explicit FileHasher(std::vector<FileDigest>& digests);
    ~FileHasher();
    FileHasher(const FileHasher&) = delete;
    FileHasher& operator=(const FileHasher&) = delete;

    // A buffer for the current file's next bytes; waits while every buffer is being hashed.
    std::span<std::byte> lend();
    // The first `length` bytes of the buffer just lent are the current file's next bytes;
    // with `endsFile`, its last ones, and its digest is kept under that path on the disc.
    void hash(std::size_t length, std::string endsFile = {});
    // Waits until every file ended so far has its digest.
    void finishAll();

private:
    struct Work {
        std::size_t buffer = 0;
        std::size_t length = 0;
        std::string endsFile;
    };

    void process(const Work& work);
    void run();

    std::vector<FileDigest>& m_digests;
    checksums::Sha256 m_hash;  // of the current file; only the hashing side touches it
    std::vector<std::vector<std::byte>> m_buffers;

    std::mutex m_mutex;
    std::condition_variable m_workArrived;
    std::condition_variable m_workDone;
    std::deque<Work> m_queue;
    std::size_t m_lentBuffers = 0;    // buffers handed over so far
    std::size_t m_hashedBuffers = 0;  // of those, hashed
    std::size_t m_unfinished = 0;     // work queued or being processed
    bool m_lenderWaiting = false;
    bool m_stopping = false;
    std::thread m_worker;  // last: started once everything above exists
};

}  // namespace lodestack::image
