#pragma once
// One track-at-once write through libburn: the write options, the one-track disc
// model around an image stream, and the run that polls progress until the drive
// is idle again.

#include <cstdint>
#include <functional>

#include "platform/result.h"
#include "recorder/image/image_stream.h"
#include "recorder/mmc/stream_source.h"
#include "recorder/recorder.h"

namespace burn {
struct burn_drive;
struct burn_write_opts;
struct burn_disc;
struct burn_session;
struct burn_track;
}  // namespace burn

namespace lodestack::recorder::mmc {

class BurnJob {
public:
    BurnJob(burn::burn_drive* drive, const WriteOptions& options, bool underrunProtection,
            bool powerCalibration);
    ~BurnJob();
    BurnJob(const BurnJob&) = delete;
    BurnJob& operator=(const BurnJob&) = delete;

    burn::burn_write_opts* options() const { return m_options; }

    Result<void> addTrack(image::ImageStream& image);
    // libburn's own check of the job against the disc; the message names the reasons.
    Result<void> precheck();
    // Error codes are Exception numbers (SourceFailed, WriteFailed).
    Result<void> run(const std::function<void(std::uint64_t total, std::uint64_t done)>& progress);

private:
    burn::burn_drive* m_drive;
    burn::burn_write_opts* m_options;
    burn::burn_disc* m_disc = nullptr;
    burn::burn_session* m_session = nullptr;
    burn::burn_track* m_track = nullptr;
    void* m_source = nullptr;
    StreamSourceState m_state;
    std::uint64_t m_size = 0;
};

}  // namespace lodestack::recorder::mmc
