#pragma once

#include <filesystem>

namespace publish {

// The sample books' media, made from nothing so that no recording ships with the sources.
class MediaWriter {
public:
    // A mono 16-bit PCM WAV file of a sine tone with short fades at both ends.
    static void writeTone(const std::filesystem::path& file, double frequencyHz, double seconds);
    // A silent FLV (Sorenson H.263) clip of waves under a sun, 15 frames a second. The same
    // arguments give the same bytes.
    static void writeClip(const std::filesystem::path& file, int width, int height, double seconds);
};

}  // namespace publish
