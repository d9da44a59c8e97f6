/*
 * Builds a disc's printed serial and steps its counter, where startValue is the current counter
 * and serialNumder its digit count.
 */
#include "app/archive/job/disc_serial.h"

namespace lodestack::corvath {

std::string discSerial(const OtherSettings& serials) {
    if (!serials.encode) {
        return {};
    }
    std::string counter = std::to_string(serials.startValue);
    // startValue 7 with 3 digits gives "007"; a counter already that long gets no zeros.
    if (std::int64_t(counter.size()) < serials.serialNumder) {
        counter.insert(0, static_cast<std::size_t>(serials.serialNumder) - counter.size(), '0');
    }
    return serials.prefix + counter + serials.suffix;
}

std::int64_t nextSerialCounter(const OtherSettings& serials) {
    std::int64_t largest = 1;
    for (std::int64_t digit = 0; digit < serials.serialNumder; ++digit) {
        largest *= 10;
    }
    // With 3 digits largest is 1000, so 998 becomes 999 and 999 goes back to 1.
    return serials.startValue < largest - 1 ? serials.startValue + 1 : 1;
}

}  // namespace lodestack::corvath
