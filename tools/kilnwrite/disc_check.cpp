/*
 * Checks the disc before writing. checkDisc reads the device identity, waits for the drive to give
 * the same disc type twice in a row, and stops early on an empty drive. It then resets the disc
 * state and queries space, blank state, track, disc information and write modes. Next it prints
 * and reports the disc and derives its class. The check passes only for a blank, unused disc of
 * the selected class that accepts some write speed, with the speed chosen from the job's text.
 * Failed queries print their failure line through the console, and checkFailureWord turns the
 * state a failed check leaves into the report's error word.
 */
#include "tools/kilnwrite/disc_check.h"

#include "tools/kilnwrite/speed_choice.h"

namespace lodestack::kilnwrite {

namespace {

using media::DiscClass;

// An image file has no disc type of its own: it takes the class the job asks for.
constexpr std::string_view kImageFileType = "Image file";

std::string discTypeText(const WriterSession& session) {
    return std::string(session.recorder.writesImageFile()
                           ? kImageFileType
                           : media::discTypeName(session.disc.discType));
}

// An image file takes the job's selected class. A physical disc's class comes from its type and
// its capacity, used plus free space.
DiscClass discClassOf(const WriterSession& session) {
    const DiscState& disc = session.disc;
    return session.recorder.writesImageFile()
               ? session.discList.settings.selectedType
               : media::discClassOf(disc.discType, disc.usedSpace + disc.freeSpace);
}

// Two successive equal answers, at most kMaxDiscTypeQueries questions.
std::optional<int> settledDiscType(recorder::Recorder& recorder) {
    // The first answer plus nine more in the loop make ten questions. Answers 3, 3 return 3 after
    // two questions. An answer of -1 never settles, and alternating 3, 5, 3, ... runs out and
    // returns nullopt.
    int previous = recorder.discType();
    for (int asked = 1; asked < kMaxDiscTypeQueries; ++asked) {
        const int next = recorder.discType();
        if (next == previous && next != -1) {
            return next;
        }
        previous = next;
    }
    return std::nullopt;
}

template <class T>
bool query(WriterSession& session, Call call, Result<T> result, T& into) {
    if (!result) {
        session.console.failure(call, result.error(), session.recorder.lastStatus());
        return false;
    }
    into = std::move(*result);
    return true;
}

bool queryDisc(WriterSession& session) {
    recorder::Recorder& recorder = session.recorder;
    DiscState& disc = session.disc;
    if (!query(session, Call::UsedSpace, recorder.usedSpace(), disc.usedSpace) ||
        !query(session, Call::FreeSpace, recorder.freeSpace(), disc.freeSpace) ||
        !query(session, Call::IsBlank, recorder.isDiscBlank(), disc.blank)) {
        return false;
    }
    // Track information is optional: a failed query prints nothing and does not fail the check,
    // and trackQueryOk stays false as checkDisc set it.
    if (auto track = recorder.trackInformation(recorder::kNextWritableTrack)) {
        disc.track = *track;
        disc.trackQueryOk = true;
    }
    return query(session, Call::DiscInformation, recorder.discInformation(), disc.discInfo) &&
           query(session, Call::WriteModes, recorder.probeWriteModes(), disc.writeModes);
}

void printAndReportDisc(WriterSession& session) {
    const DiscState& disc = session.disc;
    const std::string typeName = discTypeText(session);
    const std::string selected(media::discClassName(session.settings().selectedType));
    session.console.print(format("Disc Type: %s   Blank: %s   Select Disc Type: %s\r\n",
                                 typeName.c_str(), disc.blank ? "Yes" : "No", selected.c_str()));
    session.console.print(format("FreeSpace: %s    UsedSpace: %s\r\n",
                                 std::to_string(disc.freeSpace).c_str(),
                                 std::to_string(disc.usedSpace).c_str()));
    // The key is the disc type text and the value is the free space divided by 1048576, truncated.
    // For example 4700372992 gives 4482.
    session.reporter.report(typeName, "DiscType", std::to_string(disc.freeSpace / 1048576));
}

}  // namespace

CheckResult checkDisc(WriterSession& session) {
    recorder::Recorder& recorder = session.recorder;
    DiscState& disc = session.disc;
    // A failed identify is passed over, and disc.device keeps its earlier contents.
    if (auto device = recorder.identify()) {
        disc.device = *device;
    }
    const auto type = settledDiscType(recorder);
    if (!type) {
        session.console.error(format("the drive answered no disc type twice alike in %d queries",
                                     kMaxDiscTypeQueries));
        return CheckResult::FailedSystem;
    }
    disc.discType = *type;
    // An empty drive prints only its type and sends no report; checkFailureWord then gives "No
    // disc".
    if (disc.discType == media::kDiscTypeEmpty) {
        session.console.print(
            format("Disc Type: %s\r\n", std::string(media::discTypeName(disc.discType)).c_str()));
        return CheckResult::Failed;
    }
    // Reset so that values from an earlier check do not carry into this one when a query stops it
    // part way.
    disc.blank = false;
    disc.trackQueryOk = false;
    disc.discClass = DiscClass::None;
    disc.speeds.clear();
    if (!queryDisc(session)) {
        return CheckResult::Failed;
    }
    printAndReportDisc(session);
    disc.discClass = discClassOf(session);
    // Only a message here; the non-blank state then ends the check at the next test.
    if (!disc.blank && recorder.writesImageFile()) {
        session.console.error(recorder.deviceId() +
                              " holds an image already; it is never overwritten");
    }
    // For example, a blank, unused disc whose class differs from the job's selected type returns
    // Failed here, and checkFailureWord gives "Disc type".
    if (!disc.blank || disc.usedSpace != 0 || disc.discClass != session.settings().selectedType) {
        return CheckResult::Failed;
    }
    const SpeedTable& table = speedTableFor(disc.discClass);
    disc.speeds = probeSpeeds(recorder, table);
    if (disc.speeds.empty()) {
        session.console.error("the recorder accepts none of the write speeds");
        return CheckResult::Failed;
    }
    // Changes the session settings for the rest of the run, not only for this check.
    if (!media::canTestWrite(disc.discType)) {
        session.settings().emulate = false;
    }
    disc.chosenSpeed = chooseSpeed(session.speedText, disc.speeds, table.unit);
    return CheckResult::Passed;
}

// Tested in this order, so a disc meeting all three conditions, for example one with used space or
// no accepted speed, gets "System".
std::string checkFailureWord(const DiscState& disc, media::DiscClass selected) {
    if (disc.discType == media::kDiscTypeEmpty) {
        return "No disc";
    }
    if (!disc.blank) {
        return "Not blank";
    }
    if (disc.discClass != selected) {
        return "Disc type";
    }
    return "System";
}

}  // namespace lodestack::kilnwrite
