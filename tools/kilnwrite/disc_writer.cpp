/*
 * Drives the recorder through the write of a disc list. writeDisc checks the emulate and burn
 * flags, then runs one pass, or a test pass followed by a real one. Each pass readies the drive,
 * builds a fresh image stream, and writes it track at once; a real pass then closes the session
 * and may verify. Each recorder call here goes through call, which prints the failure with the
 * recorder's last status, so a false return needs no further message. ProgressRelay turns recorder
 * events into the same percent lines and reports, leaving the final 100 to runPass.
 */
#include "tools/kilnwrite/disc_writer.h"

#include <chrono>
#include <memory>

#include "recorder/image/block_checksums.h"
#include "recorder/image/image_builder.h"
#include "tools/kilnwrite/speed_choice.h"

namespace lodestack::kilnwrite {

namespace {

using media::DiscClass;

// Reads the current emulate flag. After writeDisc clears that flag for the second pass, the same
// key changes from "Emulate" to "Burn".
const char* writeKey(const WriterSession& session) {
    return session.discList.settings.emulate ? "Emulate" : "Burn";
}

// Returns the result's success so callers can chain calls with && and ||.
bool call(WriterSession& session, Call which, Result<void> result) {
    if (!result) {
        session.console.failure(which, result.error(), session.recorder.lastStatus());
    }
    return result.ok();
}

// CD and BD speeds are truncated by integer division, while DVD speeds keep one decimal. A chosen
// speed of three and a half units prints 3 X on CD or BD but 3.5 X on DVD.
void printSpeedLine(WriterSession& session, std::uint32_t currentKBps) {
    const DiscClass discClass = session.disc.discClass;
    const std::uint32_t unit = speedTableFor(discClass).unit;
    const std::uint32_t chosen = session.disc.chosenSpeed;
    const char* text = session.speedText.c_str();
    if (discClass == DiscClass::Cd) {
        session.console.print(
            format("(CD)SetWriteSpeed: %s  ActiveWriteSpeed: %d X  CurrentWriteSpeed: %d X\r\n",
                   text, static_cast<int>(chosen / unit), static_cast<int>(currentKBps / unit)));
    } else if (discClass == DiscClass::Dvd || discClass == DiscClass::DvdDl) {
        session.console.print(format(
            "(DVD)SetWriteSpeed: %s  ActiveWriteSpeed: %2.1f X  CurrentWriteSpeed: %2.1f X\r\n",
            text, static_cast<double>(chosen) / unit, static_cast<double>(currentKBps) / unit));
    } else {
        session.console.print(
            format("(BD)SetWriteSpeed: %s  ActiveWriteSpeed: %d X  CurrentWriteSpeed: %d X\r\n",
                   text, static_cast<int>(chosen / unit), static_cast<int>(currentKBps / unit)));
    }
}

bool prepareRecorder(WriterSession& session) {
    recorder::Recorder& recorder = session.recorder;
    if (!call(session, Call::TestUnitReady, recorder.testUnitReady())) {
        return false;
    }
    auto protection = recorder.underrunProtection();
    if (!protection) {
        // The error is wrapped as a failed Result<void>, so call reports it and returns false.
        return call(session, Call::GetUnderrunProtection, protection.error());
    }
    // Protection is switched on only where the drive reports support for it; a drive without
    // support is not an error.
    if (protection->supported &&
        !call(session, Call::SetUnderrunProtection, recorder.setUnderrunProtection(true))) {
        return false;
    }
    if (!call(session, Call::SetSpeeds,
              recorder.setSpeeds(recorder::kHighestReadSpeed, session.disc.chosenSpeed))) {
        return false;
    }
    // The speeds are read back after being set, so the printed current speed is what the drive
    // took.
    auto speeds = recorder.speeds();
    if (!speeds) {
        return call(session, Call::GetSpeeds, speeds.error());
    }
    printSpeedLine(session, speeds->writeKBps);
    // Power calibration is skipped on a test pass; on a real pass its failure ends the pass.
    return session.settings().emulate ||
           call(session, Call::PowerCalibration, recorder.sendPowerCalibration());
}

// Used for both the image's start block and verification, so both address the same blocks. Without
// a valid next writable address, both start at 0.
std::uint32_t startAddress(const DiscState& disc) {
    return disc.trackQueryOk && disc.track.nextWritableAddressValid ? disc.track.nextWritableAddress
                                                                    : 0;
}

std::unique_ptr<image::ChecksummedStream> buildImage(WriterSession& session) {
    image::ImageOptions options = imageOptionsOf(session.settings());
    options.volumeLabel = session.label;
    // The write time in whole seconds. The same value dates the folders in entries that have no
    // source.
    options.timestamp = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    options.startBlock = startAddress(session.disc);
    auto entries = session.discList.tree.entries(options.timestamp);
    // This must come before makeImageStream, because addTo adds its entry to entries and changes
    // options.
    if (writesChecksumList(session.settings())) {
        session.checksums.addTo(entries, options);
    }
    auto stream = image::makeImageStream(std::move(entries), options);
    if (!stream) {
        const Call which =
            session.settings().fileSystem == FileSystem::Udf ? Call::UdfImage : Call::IsoImage;
        // An image failure has no recorder status, so an empty one is passed.
        session.console.failure(which, stream.error(), {});
        return nullptr;
    }
    // The wrapper supplies the checksums and size that verifyDisc hands to the recorder.
    return std::make_unique<image::ChecksummedStream>(std::move(*stream));
}

bool verifyDisc(WriterSession& session, const image::ChecksummedStream& image) {
    session.console.print("\nStart verifying...\r\n");
    session.reporter.report("Verifying", "Start", session.label);
    if (!call(
            session, Call::Verify,
            session.recorder.verify(image.checksums(), image.size(), startAddress(session.disc)))) {
        return false;
    }
    session.console.print("Verify Percent: 100 %\r\n");
    session.reporter.report("Verify", "Progress", "100");
    return true;
}

bool runPass(WriterSession& session) {
    if (!prepareRecorder(session)) {
        return false;
    }
    const auto image = buildImage(session);
    if (!image) {
        return false;
    }
    const bool emulate = session.settings().emulate;
    if (!call(session, Call::TrackAtOnce,
              session.recorder.writeTrackAtOnce(*image, recorder::WriteOptions{emulate}))) {
        return false;
    }
    // The 100 is printed here because ProgressRelay never prints it. The "\r" ends the progress
    // line without starting a new one.
    session.console.print(format("%s Percent: 100 %%\r", writeKey(session)));
    session.reporter.report(writeKey(session), "Progress", "100");
    // A test pass stops after writing, with no session close and no verify.
    if (emulate) {
        return true;
    }
    if (!call(session, Call::CloseSession, session.recorder.closeSession())) {
        return false;
    }
    // Verification runs only when both burn and verify are set, and only after the session is
    // closed.
    return !session.settings().burn || !session.settings().verify || verifyDisc(session, *image);
}

void announcePass(WriterSession& session, bool secondPass) {
    if (session.settings().emulate) {
        session.console.print("Start emulating...\r\n");
        session.reporter.report("Emulating", "Start", session.label);
    } else {
        // On the second pass, a newline first moves off the "\r"-ended progress line of the test
        // pass.
        session.console.print(secondPass ? "\nStart burning...\r\n" : "Start burning...\r\n");
        session.reporter.report("Burning", "Start", session.label);
    }
}

}  // namespace

bool writeDisc(WriterSession& session) {
    DiscListSettings& settings = session.settings();
    // With neither flag set there is no pass to run, and this is reported as an error rather than
    // a silent success.
    if (!settings.emulate && !settings.burn) {
        session.console.error(
            format("a %s disc cannot do a test write; nothing was written",
                   std::string(media::discTypeName(session.disc.discType)).c_str()));
        return false;
    }
    announcePass(session, false);
    if (!runPass(session)) {
        return false;
    }
    if (settings.emulate && settings.burn) {
        // Clearing emulate in the session's settings makes the second runPass a real write. It
        // also switches what writeKey and announcePass print, and the flag is not restored
        // afterwards.
        settings.emulate = false;
        announcePass(session, true);
        return runPass(session);
    }
    return true;
}

void ProgressRelay::operator()(recorder::ProgressEvent event, std::uint64_t first,
                               std::uint64_t second) {
    if (m_session == nullptr) {
        return;
    }
    // Write events carry the total first and the done count second; other events carry them the
    // other way round.
    const bool write = event == recorder::ProgressEvent::Write;
    const std::uint64_t total = write ? first : second;
    const std::uint64_t done = write ? second : first;
    // The percent is rounded down: 3 of 8 gives 300 / 8 = 37. A total of 0 gives 0.
    const long percent = total == 0 ? 0 : static_cast<long>(done * 100 / total);
    // 100 is told once, after the call has succeeded.
    if (percent >= 100 || (percent == m_lastPercent && event == m_lastEvent)) {
        return;
    }
    // m_lastPercent starts at -1, so the first 0 is printed. A change of event prints even at an
    // unchanged percent.
    m_lastPercent = percent;
    m_lastEvent = event;
    const char* key = write ? writeKey(*m_session) : "Verify";
    m_session->console.print(write ? format("%s Percent: %ld %%\r", key, percent)
                                   : format("Verify Percent: %ld %%\r", percent));
    m_session->reporter.report(key, "Progress", std::to_string(percent));
}

}  // namespace lodestack::kilnwrite
