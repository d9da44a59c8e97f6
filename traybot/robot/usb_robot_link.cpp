/*
 * Implements RobotLink over libusb bulk transfers to a controller named by bus number and device
 * address. openUsbRobotLink starts a libusb context for each link. openOn finds the device in that
 * context's device list and picks the first interface whose first alternate setting has both bulk
 * directions. It opens the device, claims that interface, and hands the context, handle and
 * endpoint pair to UsbRobotLink, which releases, closes and exits them in that order when
 * destroyed. A read that times out after 100 ms returns whatever bytes came, usually none, which
 * is the empty read.
 */
#include "traybot/robot/usb_robot_link.h"

#include <libusb.h>

#include <optional>

namespace lodestack::traybot {

namespace {

constexpr unsigned kEmptyReadMs = 100;
constexpr unsigned kWriteMs = 1000;

Error usbError(const std::string& what, int status) {
    return makeError("robot controller: " + what + ": " + libusb_error_name(status), status);
}

// An endpoint address of 0 marks a direction not found; a found IN address keeps its direction
// bit, so it is never 0.
struct BulkPair {
    int interfaceNumber = -1;
    std::uint8_t in = 0;
    std::uint8_t out = 0;
};

// The first interface that has both a bulk IN and a bulk OUT endpoint.
std::optional<BulkPair> findBulkPair(libusb_device* device) {
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS) {
        return std::nullopt;
    }
    std::optional<BulkPair> found;
    // Only alternate setting 0 of each interface is examined, and the loop stops at the first
    // interface with both directions.
    for (int i = 0; i < config->bNumInterfaces && !found; ++i) {
        if (config->interface[i].num_altsetting < 1) {
            continue;
        }
        const libusb_interface_descriptor& setting = config->interface[i].altsetting[0];
        // Only interfaceNumber is set here; both endpoints start at 0 until a bulk endpoint of
        // that direction is seen.
        BulkPair pair{setting.bInterfaceNumber};
        for (int e = 0; e < setting.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
            if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) {
                continue;
            }
            (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_IN ? pair.in : pair.out) =
                endpoint.bEndpointAddress;
        }
        if (pair.in != 0 && pair.out != 0) {
            found = pair;
        }
    }
    // The descriptor is freed on each path that obtained one, whether or not a pair was found.
    libusb_free_config_descriptor(config);
    return found;
}

class UsbRobotLink final : public RobotLink {
public:
    UsbRobotLink(libusb_context* context, libusb_device_handle* handle, BulkPair pair)
        : m_context(context), m_handle(handle), m_pair(pair) {}
    // The interface is released while the handle is still open, and the context is exited only
    // after its handle is closed.
    ~UsbRobotLink() override {
        libusb_release_interface(m_handle, m_pair.interfaceNumber);
        libusb_close(m_handle);
        libusb_exit(m_context);
    }
    // Copies are deleted because two copies would each release and close the same handle and exit
    // the same context.
    UsbRobotLink(const UsbRobotLink&) = delete;
    UsbRobotLink& operator=(const UsbRobotLink&) = delete;

    Result<void> write(const CommandBytes& block) override {
        // The transfer call takes a non-const buffer, so the block is copied first.
        CommandBytes data = block;
        int transferred = 0;
        const int status =
            libusb_bulk_transfer(m_handle, m_pair.out, data.data(), static_cast<int>(data.size()),
                                 &transferred, kWriteMs);
        if (status != LIBUSB_SUCCESS) {
            return usbError("cannot write the command block", status);
        }
        // A short transfer is an error: the controller must receive all 8 bytes of the block.
        if (transferred != static_cast<int>(data.size())) {
            return makeError("robot controller: took " + std::to_string(transferred) +
                             " of 8 command bytes");
        }
        return {};
    }

    Result<std::string> read() override {
        unsigned char buffer[kMaxChunkSize];
        int transferred = 0;
        const int status = libusb_bulk_transfer(m_handle, m_pair.in, buffer, sizeof buffer,
                                                &transferred, kEmptyReadMs);
        // A timeout is not an error here: the bytes received before it, usually none, are
        // returned, and an empty string is how the channel sees an empty read.
        if (status != LIBUSB_SUCCESS && status != LIBUSB_ERROR_TIMEOUT) {
            return usbError("cannot read the reply", status);
        }
        return std::string(reinterpret_cast<const char*>(buffer),
                           static_cast<std::size_t>(transferred));
    }

private:
    libusb_context* m_context;
    libusb_device_handle* m_handle;
    BulkPair m_pair;
};

// Returns the first device matching both numbers, or nullptr when none does.
libusb_device* findDevice(libusb_device** list, ssize_t count, std::uint8_t busNumber,
                          std::uint8_t deviceAddress) {
    for (ssize_t i = 0; i < count; ++i) {
        if (libusb_get_bus_number(list[i]) == busNumber &&
            libusb_get_device_address(list[i]) == deviceAddress) {
            return list[i];
        }
    }
    return nullptr;
}

Result<std::unique_ptr<RobotLink>> openOn(libusb_context* context, std::uint8_t busNumber,
                                          std::uint8_t deviceAddress) {
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    if (count < 0) {
        return usbError("cannot list the USB devices", static_cast<int>(count));
    }
    libusb_device* device = findDevice(list, count, busNumber, deviceAddress);
    const std::string where =
        "bus " + std::to_string(busNumber) + " device " + std::to_string(deviceAddress);
    std::optional<BulkPair> pair = device ? findBulkPair(device) : std::nullopt;
    libusb_device_handle* handle = nullptr;
    // status starts as a failure, so it reads as failed unless libusb_open actually ran and
    // succeeded.
    int status = LIBUSB_ERROR_NO_DEVICE;
    if (pair) {
        status = libusb_open(device, &handle);
    }
    // The list is freed, and its references dropped, before any return; that is why the device is
    // opened first. The opened handle holds its own reference, and the later checks only test the
    // pointer for null.
    libusb_free_device_list(list, 1);
    if (!device) {
        return makeError("robot controller: no USB device on " + where);
    }
    if (!pair) {
        return makeError("robot controller: the device on " + where +
                         " has no pair of bulk endpoints");
    }
    if (status != LIBUSB_SUCCESS) {
        return usbError("cannot open the device on " + where, status);
    }
    // With auto-detach, a kernel driver bound to the interface is detached when it is claimed and
    // reattached when it is released.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    status = libusb_claim_interface(handle, pair->interfaceNumber);
    if (status != LIBUSB_SUCCESS) {
        // Only the handle is closed here; the caller exits the context when this returns an error.
        libusb_close(handle);
        return usbError("cannot claim the interface of the device on " + where, status);
    }
    return std::unique_ptr<RobotLink>(std::make_unique<UsbRobotLink>(context, handle, *pair));
}

}  // namespace

Result<std::unique_ptr<RobotLink>> openUsbRobotLink(std::uint8_t busNumber,
                                                    std::uint8_t deviceAddress) {
    libusb_context* context = nullptr;
    const int status = libusb_init(&context);
    if (status != LIBUSB_SUCCESS) {
        return usbError("cannot start libusb", status);
    }
    auto link = openOn(context, busNumber, deviceAddress);
    // On failure the context is exited here; on success the link owns it and exits it when
    // destroyed.
    if (!link) {
        libusb_exit(context);
    }
    return link;
}

}  // namespace lodestack::traybot
