#include "recorder/image/file_hasher.h"

#include <algorithm>
#include <iterator>
#include <system_error>

namespace lodestack::image {

namespace {

// Buffers of 256 KiB, two per worker and four for the reader: few enough to stay in
// cache between the read, the hash and the copy out (more of them cost more time than
// they save), enough that the reading side seldom waits.
constexpr std::size_t kBufferBytes = std::size_t{256} << 10;
constexpr std::size_t kBuffersPerWorker = 2;
constexpr std::size_t kReaderBuffers = 4;
// Lent room never shrinks below this: a large file is still read in large pieces.
constexpr std::size_t kLeastLent = std::size_t{64} << 10;
// Pieces start on their own pages: no two threads write one cache line, and a buffer
// holds at most 64 pieces, which bounds the bookkeeping for tiny files.
constexpr std::size_t kPieceAlignment = 4096;
// A sleeping worker is woken once this much work waits for it, not for every small file.
constexpr std::size_t kWakeBytes = std::size_t{128} << 10;
// A worker with more than this waiting is falling behind: the next file goes elsewhere.
constexpr std::size_t kBehindBytes = std::size_t{512} << 10;
// SHA-256 runs at 1.5 GB/s or more per core; a few cores already outrun reading the
// sources, so more workers would only hold more buffers.
constexpr std::size_t kMostWorkers = 8;

std::size_t alignedUp(std::size_t length) {
    return (length + kPieceAlignment - 1) / kPieceAlignment * kPieceAlignment;
}

}  // namespace

// As many workers as cores: the streaming thread spends much of its time in the kernel
// opening and reading sources, and hashes itself whenever it would wait for them.
std::size_t FileHasher::defaultWorkerCount() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostWorkers);
}

FileHasher::FileHasher(std::vector<FileDigest>& digests, std::size_t workers) : m_digests(digests) {
    workers = std::clamp<std::size_t>(workers, 1, kMostWorkers);
    m_buffers.resize(kReaderBuffers + kBuffersPerWorker * workers);
    for (std::size_t i = 0; i < m_buffers.size(); ++i) {
        m_buffers[i].bytes = std::make_unique_for_overwrite<std::byte[]>(kBufferBytes);
        m_freeBuffers.push_back(m_buffers.size() - 1 - i);  // lent from the front first
    }
    startWorkers(workers);
}

void FileHasher::startWorkers(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        auto& worker = *m_workers.emplace_back(std::make_unique<Worker>());
        try {
            worker.thread = std::thread([this, &worker] { run(worker); });
        } catch (const std::system_error&) {
            // Fewer threads than asked; with none, the caller's thread hashes.
            if (m_workers.size() > 1) {
                m_workers.pop_back();
            }
            return;
        }
    }
}

FileHasher::~FileHasher() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    for (auto& worker : m_workers) {
        worker->wake.notify_one();
    }
    for (auto& worker : m_workers) {
        if (worker->thread.joinable()) {
            worker->thread.join();
        }
    }
}

std::span<std::byte> FileHasher::lend() {
    std::unique_lock lock(m_mutex);
    if (m_filling != kNone && kBufferBytes - m_fillOffset < kLeastLent) {
        if (m_buffers[m_filling].piecesInFlight == 0) {
            m_freeBuffers.push_back(m_filling);
        }
        m_filling = kNone;
    }
    if (m_filling == kNone) {
        // With every buffer being hashed, the reader goes on once half of them are free
        // again: one wake-up per few buffers instead of one per buffer.
        if (m_freeBuffers.empty()) {
            helpUntil(lock, [this] { return m_freeBuffers.size() >= m_buffers.size() / 2; });
        }
        m_filling = m_freeBuffers.back();
        m_freeBuffers.pop_back();
        m_fillOffset = 0;
    }
    return {m_buffers[m_filling].bytes.get() + m_fillOffset, kBufferBytes - m_fillOffset};
}

void FileHasher::hash(std::size_t length, std::string endsFile) {
    std::lock_guard lock(m_mutex);
    if (length == 0 && endsFile.empty()) {
        return;
    }
    // An empty last piece only ends its file; it holds no buffer.
    const Piece piece{length > 0 ? m_filling : kNone, m_fillOffset, length, alignedUp(length),
                      endsFile.empty() ? kNone : m_endedBase + m_ended.size()};
    m_fillOffset += piece.footprint;
    if (!endsFile.empty()) {
        m_ended.push_back({std::move(endsFile), {}});
    }
    Worker& worker = workerForCurrentFile();
    if (piece.digestSlot != kNone) {
        m_fileWorker = kNone;  // the next file may go to another worker
    }
    if (piece.buffer != kNone) {
        ++m_buffers[piece.buffer].piecesInFlight;
    }
    ++m_unfinished;
    worker.queuedBytes += piece.footprint;
    worker.queue.push_back(piece);
    if (!worker.awake && worker.queuedBytes >= kWakeBytes) {
        worker.awake = true;
        worker.wake.notify_one();
    }
}

// A new file stays with the previous file's worker while that one keeps up, so small
// files do not wake every worker in turn; otherwise it goes to the one with the least
// work waiting. Its later pieces follow it.
FileHasher::Worker& FileHasher::workerForCurrentFile() {
    if (m_fileWorker == kNone && m_workers[m_lastWorker]->queuedBytes < kBehindBytes) {
        m_fileWorker = m_lastWorker;
    }
    if (m_fileWorker == kNone) {
        const auto least = std::min_element(
            m_workers.begin(), m_workers.end(),
            [](const auto& a, const auto& b) { return a->queuedBytes < b->queuedBytes; });
        m_fileWorker = static_cast<std::size_t>(least - m_workers.begin());
    }
    m_lastWorker = m_fileWorker;
    return *m_workers[m_fileWorker];
}

void FileHasher::finishAll() {
    std::unique_lock lock(m_mutex);
    helpUntil(lock, [this] { return m_unfinished == 0; });
    m_endedBase += m_ended.size();
    std::move(m_ended.begin(), m_ended.end(), std::back_inserter(m_digests));
    m_ended.clear();
}

void FileHasher::wakeIdleWorkers() {
    for (auto& worker : m_workers) {
        if (!worker->awake && !worker->queue.empty()) {
            worker->awake = true;
            worker->wake.notify_one();
        }
    }
}

// Rather than sleep, the caller hashes the queued pieces of workers that are between
// pieces; it sleeps only while every worker with work is in the middle of a piece.
void FileHasher::helpUntil(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done) {
    wakeIdleWorkers();
    ++m_waiting;
    while (!done()) {
        const bool helped = std::any_of(m_workers.begin(), m_workers.end(),
                                        [&](auto& worker) { return hashNextPiece(lock, *worker); });
        if (!helped) {
            m_progress.wait(lock);
        }
    }
    --m_waiting;
    // Threads that found their turn taken wait for this, not for every piece hashed here.
    for (auto& worker : m_workers) {
        if (worker->awake) {
            worker->wake.notify_one();
        }
    }
}

// Hashes the worker's next piece in the calling thread; false if it has none to give now.
// The worker's own thread and a helping caller take turns, so a file's pieces stay in order.
bool FileHasher::hashNextPiece(std::unique_lock<std::mutex>& lock, Worker& worker) {
    if (worker.hashing || worker.queue.empty()) {
        return false;
    }
    worker.hashing = true;
    const Piece piece = worker.queue.front();
    worker.queue.pop_front();
    lock.unlock();
    if (piece.buffer != kNone) {
        worker.hash.update({m_buffers[piece.buffer].bytes.get() + piece.offset, piece.length});
    }
    const auto digest =
        piece.digestSlot != kNone ? worker.hash.finish() : checksums::Sha256Digest{};
    lock.lock();
    worker.hashing = false;
    if (piece.digestSlot != kNone) {
        m_ended[piece.digestSlot - m_endedBase].sha256 = digest;
    }
    worker.queuedBytes -= piece.footprint;
    --m_unfinished;
    if (piece.buffer != kNone && --m_buffers[piece.buffer].piecesInFlight == 0 &&
        piece.buffer != m_filling) {
        m_freeBuffers.push_back(piece.buffer);
    }
    if (m_waiting > 0 && (m_unfinished == 0 || m_freeBuffers.size() >= m_buffers.size() / 2)) {
        m_progress.notify_all();
    }
    return true;
}

void FileHasher::run(Worker& worker) {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {  // once stopped, what is left belongs to no disc
        if (worker.awake && hashNextPiece(lock, worker)) {
            continue;
        }
        if (worker.queue.empty()) {
            worker.awake = false;
        }
        worker.wake.wait(lock);
    }
}

}  // namespace lodestack::image
