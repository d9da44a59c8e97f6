#include "recorder/image/file_hasher.h"

#include <system_error>

namespace lodestack::image {

namespace {

// Eight buffers of 256 KiB: all of them stay in a core's cache between the read, the
// hash and the copy out (larger ones cost more time than they save), and there are
// enough of them that the reading side seldom waits.
constexpr std::size_t kBufferCount = 8;
constexpr std::size_t kBufferBytes = std::size_t{256} << 10;
// Below this, handing a piece to the other thread costs more than hashing it.
constexpr std::size_t kHandOverBytes = std::size_t{64} << 10;

}  // namespace

FileHasher::FileHasher(std::vector<FileDigest>& digests)
    : m_digests(digests), m_buffers(kBufferCount, std::vector<std::byte>(kBufferBytes)) {
    try {
        m_worker = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had: every piece is hashed in the caller's thread.
    }
}

FileHasher::~FileHasher() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_workArrived.notify_one();
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

// With every buffer being hashed, the reader waits until half of them are free again:
// one wake-up per few buffers instead of one per buffer.
std::span<std::byte> FileHasher::lend() {
    std::unique_lock lock(m_mutex);
    if (m_lentBuffers - m_hashedBuffers == kBufferCount) {
        m_lenderWaiting = true;
        m_workDone.wait(lock,
                        [this] { return m_lentBuffers - m_hashedBuffers <= kBufferCount / 2; });
        m_lenderWaiting = false;
    }
    return m_buffers[m_lentBuffers % kBufferCount];
}

// Small pieces are hashed right here while the hasher is idle: handing them over would
// cost more than hashing them, and nothing queued can come before them.
void FileHasher::hash(std::size_t length, std::string endsFile) {
    Work work{0, length, std::move(endsFile)};
    bool handOver = false;
    {
        std::lock_guard lock(m_mutex);
        work.buffer = m_lentBuffers++ % kBufferCount;
        handOver = m_worker.joinable() && (m_unfinished > 0 || length >= kHandOverBytes);
        if (handOver) {
            m_queue.push_back(std::move(work));
            ++m_unfinished;
        }
    }
    if (handOver) {
        m_workArrived.notify_one();
        return;
    }
    process(work);
    std::lock_guard lock(m_mutex);
    ++m_hashedBuffers;
}

void FileHasher::finishAll() {
    std::unique_lock lock(m_mutex);
    m_workDone.wait(lock, [this] { return m_unfinished == 0; });
}

void FileHasher::process(const Work& work) {
    m_hash.update(std::span(m_buffers[work.buffer]).first(work.length));
    if (!work.endsFile.empty()) {
        m_digests.push_back({work.endsFile, m_hash.finish()});
    }
}

void FileHasher::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_workArrived.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping) {
            return;  // the stream is gone: what is left belongs to no disc
        }
        const Work work = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        process(work);
        lock.lock();
        ++m_hashedBuffers;
        --m_unfinished;
        if (m_unfinished == 0 ||
            (m_lenderWaiting && m_lentBuffers - m_hashedBuffers <= kBufferCount / 2)) {
            m_workDone.notify_all();
        }
    }
}

}  // namespace lodestack::image
