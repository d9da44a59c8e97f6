/*
 * Opens a disc: openDisc gets the raw device and wraps it in a TimedBlockDevice with the default
 * policy. openFileSystem then tries UDF before ISO9660 and returns the first that opens.
 */
#include "discfs/disc_file_system.h"

#include "discfs/device/device_opener.h"
#include "discfs/device/timed_block_device.h"
#include "discfs/iso/iso_file_system.h"
#include "discfs/udf/udf_file_system.h"

namespace lodestack::discfs {
namespace {

Error describedBy(const BlockDevice& device, const Error& error) {
    return makeError(device.name() + ": " + error.message, error.code);
}

}  // namespace

Result<std::string> readWholeFile(DiscFile& file) {
    std::string text(file.size(), '\0');
    std::uint64_t done = 0;
    while (done < text.size()) {
        const auto got = file.read(done, std::as_writable_bytes(std::span(text).subspan(done)));
        if (!got) {
            return got.error();
        }
        // A zero-byte read before file.size() bytes are in stops the loop, which would otherwise
        // never end.
        if (*got == 0) {
            return makeError("the file ends early");
        }
        done += *got;
    }
    return text;
}

Result<std::unique_ptr<DiscFileSystem>> openFileSystem(std::shared_ptr<BlockDevice> device) {
    auto udf = udf::UdfFileSystem::open(device);
    if (udf) {
        return udf;
    }
    // A damaged UDF volume may still carry a readable ISO9660 bridge.
    auto iso = iso::IsoFileSystem::open(device);
    if (iso) {
        return iso;
    }
    // A real failure outranks kNoFileSystem, and UDF's outranks ISO's; the error gains the device
    // name only when neither format opened.
    if (udf.error().code != kNoFileSystem) {
        return describedBy(*device, udf.error());
    }
    if (iso.error().code != kNoFileSystem) {
        return describedBy(*device, iso.error());
    }
    return makeError(device->name() + " holds no UDF or ISO9660 file system", kNoFileSystem);
}

Result<std::unique_ptr<DiscFileSystem>> openDisc(std::string_view deviceId) {
    auto device = openDevice(deviceId);
    if (!device) {
        return device.error();
    }
    // The default policy is 10 polls 100 ms apart, so a stalled read is abandoned after about one
    // second.
    return openFileSystem(std::make_shared<TimedBlockDevice>(std::move(*device)));
}

}  // namespace lodestack::discfs
