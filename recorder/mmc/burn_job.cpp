/*
 * Builds and runs a single-track libburn write around an ImageStream. The constructor fixes the
 * write options, and addTrack wraps the stream in a libburn source nested in a track, a session
 * and a disc. precheck asks libburn whether that disc can be written, and run starts the write and
 * polls the drive until it is idle. precheck and run both use the disc that addTrack builds, so
 * they must come after it. A failure recorded in m_state, which the source shares under its mutex,
 * is reported in preference to libburn's own verdict.
 */
#include "recorder/mmc/burn_job.h"

#include <libburn/libburn.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "recorder/stream_end.h"

namespace lodestack::recorder::mmc {

namespace {
constexpr auto kPollInterval = std::chrono::milliseconds(100);
}

BurnJob::BurnJob(burn::burn_drive* drive, const WriteOptions& options, bool underrunProtection,
                 bool powerCalibration)
    : m_drive(drive), m_options(burn::burn_write_opts_new(drive)) {
    // Track-at-once with mode 1 data blocks.
    burn::burn_write_opts_set_write_type(m_options, burn::BURN_WRITE_TAO, burn::BURN_BLOCK_MODE1);
    burn::burn_write_opts_set_simulate(m_options, options.emulate ? 1 : 0);
    burn::burn_write_opts_set_underrun_proof(m_options, underrunProtection ? 1 : 0);
    burn::burn_write_opts_set_perform_opc(m_options, powerCalibration ? 1 : 0);
    // One session that is closed at the end of the write.
    burn::burn_write_opts_set_multi(m_options, 0);
}

BurnJob::~BurnJob() {
    // Each object is freed only if addTrack got far enough to create it, innermost first.
    freeStreamSource(m_source);
    if (m_track != nullptr) {
        burn::burn_track_free(m_track);
    }
    if (m_session != nullptr) {
        burn::burn_session_free(m_session);
    }
    if (m_disc != nullptr) {
        burn::burn_disc_free(m_disc);
    }
    burn::burn_write_opts_free(m_options);
}

Result<void> BurnJob::addTrack(image::ImageStream& image) {
    m_state.stream = &image;
    m_size = image.size();
    m_disc = burn::burn_disc_create();
    m_session = burn::burn_session_create();
    m_track = burn::burn_track_create();
    m_source = makeStreamSource(m_state);
    if (m_source == nullptr) {
        return makeError("out of memory for the track source");
    }
    burn::burn_track_define_data(m_track, 0, 0, 0, BURN_MODE1);
    if (burn::burn_track_set_source(m_track, static_cast<burn::burn_source*>(m_source)) !=
        burn::BURN_SOURCE_OK) {
        return makeError("libburn refuses the image as a track source");
    }
    // The track length libburn expects is the stream's byte size.
    burn::burn_track_set_default_size(m_track, static_cast<off_t>(m_size));
    if (burn::burn_session_add_track(m_session, m_track, BURN_POS_END) <= 0 ||
        burn::burn_disc_add_session(m_disc, m_session, BURN_POS_END) <= 0) {
        return makeError("libburn cannot build the one-track disc");
    }
    return {};
}

Result<void> BurnJob::precheck() {
    std::vector<char> reasons(BURN_REASONS_LEN + 1, '\0');
    if (burn::burn_precheck_write(m_options, m_disc, reasons.data(), 0) <= 0) {
        return makeError(std::string("libburn refuses the write: ") + reasons.data());
    }
    return {};
}

Result<void> BurnJob::run(
    const std::function<void(std::uint64_t total, std::uint64_t done)>& progress) {
    burn::burn_disc_write(m_options, m_disc);
    burn::burn_progress state{};
    // Waiting out the spawning state keeps the loop below from seeing the drive idle before the
    // write has begun and stopping at once.
    while (burn::burn_drive_get_status(m_drive, nullptr) == burn::BURN_DRIVE_SPAWNING) {
        std::this_thread::sleep_for(kPollInterval);
    }
    // An impossible percentage, so the first report always goes out.
    std::uint64_t lastPercent = ~0ull;
    while (burn::burn_drive_get_status(m_drive, &state) != burn::BURN_DRIVE_IDLE) {
        if (state.sectors > 0 && progress) {
            const std::uint64_t done =
                std::min<std::uint64_t>(std::uint64_t(state.sector) * image::kBlockSize, m_size);
            // Progress is reported only when the whole percentage changes, so there are at most
            // about a hundred calls. The clamp keeps done from passing m_size.
            if (m_size > 0 && done * 100 / m_size != lastPercent) {
                lastPercent = done * 100 / m_size;
                progress(m_size, done);
            }
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    {
        std::lock_guard lock(m_state.mutex);
        // The stream's own message explains the failure better than the generic write failure
        // does.
        if (m_state.failure) {
            return makeError(m_state.failure->message, static_cast<int>(Exception::SourceFailed));
        }
    }
    if (!burn::burn_drive_wrote_well(m_drive)) {
        return makeError("the write did not complete", static_cast<int>(Exception::WriteFailed));
    }
    // A write that libburn calls good still fails if expectStreamEnd's check of the stream fails.
    if (auto ended = expectStreamEnd(*m_state.stream); !ended) {
        return ended;
    }
    // A final full report is sent when polling ended before it saw 100%.
    if (progress && lastPercent != 100) {
        progress(m_size, m_size);
    }
    return {};
}

}  // namespace lodestack::recorder::mmc
