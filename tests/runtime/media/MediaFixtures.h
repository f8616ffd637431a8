#pragma once

#include <cstdint>
#include <string>

// Tiny media files made at run time with FFmpeg's own encoders, so that no binary lives in git.
namespace rt::test {

// A folder for this test process, removed at exit.
const std::string& mediaDir();

// `ms` of a 440 Hz mono sine at `rate`, encoded with `codec` (an FFmpeg encoder name) into `name`
// inside mediaDir(); the container follows the extension. Returns the path; throws when it cannot.
std::string tone(const std::string& name, const char* codec, double ms, int rate = 44100);

constexpr int kVideoWidth = 64;
constexpr int kVideoHeight = 48;
// `frames` frames of `width` x `height` at `fps` (MPEG-4 part 2), frame i a flat grey of videoGrey(i);
// with an AAC sine of the same length when `withAudio`. Returns the path; throws when it cannot.
std::string video(const std::string& name, int frames, int fps, bool withAudio, int width = kVideoWidth,
                  int height = kVideoHeight);
// The RGB level (R = G = B) that frame i shows after decoding.
int videoGrey(int frame);

// A PCM WAV file of 16-bit silence whose header claims `rate` and `channels` (whatever they are).
std::string wav(const std::string& name, uint32_t rate, uint16_t channels, uint32_t dataBytes);

// A file of `bytes` of noise that no demuxer takes.
std::string garbage(const std::string& name, int bytes);

}  // namespace rt::test
