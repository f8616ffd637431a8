// A sound or video file: its container and stream headers, and the first block of each.
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/media/AudioDecoder.h"
#include "runtime/media/VideoDecoder.h"
#include "runtime/media/VideoFrame.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The decoders open paths; a memory file gives the bytes one without touching the disk.
    const int fd = ::memfd_create("fuzz-media", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        std::string error;
        rt::AudioDecoder audio;
        std::vector<float> samples;
        if (audio.open(path, 44100, error)) audio.read(samples);
        rt::VideoDecoder video;
        rt::VideoFrame frame;
        if (video.open(path, error)) video.read(frame);
    }
    ::close(fd);
    return 0;
}
