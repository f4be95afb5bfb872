/*
 * Hands PROGRAM_FIELD and the arguments to the day test, returning its status.
 */
#include "daytest.hpp"

int main(int argc, char** argv) {
    return run_day_test(PROGRAM_FIELD, argc, argv);
}
