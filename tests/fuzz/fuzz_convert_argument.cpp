// convert_argument on arbitrary bytes, against the model.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "daytest.hpp"
#include "model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // A terminated copy, so that the only bytes readable are the input's.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const int32_t value = convert_argument(text.data());
    const ModelValue model = model_convert(data, size);
    if (static_cast<uint64_t>(static_cast<uint32_t>(value)) != model.modulo_2_32 ||
        static_cast<uint16_t>(value) != model.modulo_65536) {
        std::abort();
    }
    return 0;
}
