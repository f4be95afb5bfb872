#include "daytest.hpp"
#include "wide_arguments.hpp"

namespace {

NarrowArguments arguments;

} // namespace

// wmain (-municode): the C runtime's ANSI argv would come through the code
// page's "best fit" mapping, which turns a fullwidth 1 into the digit 1.
int wmain(int argc, wchar_t** argv) {
    narrow_arguments(argc, argv, arguments);
    return run_day_test(PROGRAM_FIELD, arguments.count, arguments.vector);
}
