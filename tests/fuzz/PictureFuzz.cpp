// A page or module picture: PNG, JPEG or SVG, told by its first bytes.
#include "runtime/loading/ImageDecoder.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rt::ImageDecoder::decode(fuzz::bytesOf(data, size));
    return 0;
}
