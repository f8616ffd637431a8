#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zentrik::test {

// Writes `ms` of a quiet 440 Hz mono tone as 16-bit PCM WAV at 44100 Hz; false when it cannot.
inline bool writeTone(const std::string& path, double ms) {
    constexpr uint32_t kRate = 44100;
    const auto frames = uint32_t(std::llround(ms * kRate / 1000));
    std::vector<int16_t> samples(frames);
    for (uint32_t i = 0; i < frames; ++i) samples[i] = int16_t(3000 * std::sin(2 * M_PI * 440 * i / kRate));

    std::ofstream out(path, std::ios::binary);
    const auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t dataBytes = frames * 2;
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(dataBytes));
    return bool(out);
}

}  // namespace zentrik::test
