/*
 * Raises the one read-size refusal every platform's reader shares, with the limit named in the
 * message.
 */
#include "platform/text_files.h"

#include "platform/failure.h"

namespace vqd {

void check_read_limit(const std::string& path, std::uintmax_t size, std::size_t limit) {
    if (size > limit)
        throw PlatformError("read file", path,
                            "longer than " + std::to_string(limit) + " bytes, more than one read can take");
}

}  // namespace vqd
