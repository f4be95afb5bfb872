// The check of a zone file (TZif) before musl's C library reads it. musl
// trusts the file's counts and indices, so a damaged file sends it reading
// outside the file; glibc checks and falls back to UTC. Plain code, so that
// the host can test and fuzz it; only the musl date source uses it.
#ifndef DAYTEST_POSIX_ZONE_FILE_HPP
#define DAYTEST_POSIX_ZONE_FILE_HPP

#include <stddef.h>
#include <stdint.h>

// Whether the SIZE bytes at BYTES, the whole of a zone file, hold everything
// musl reads of one, each in range: the two headers of a file of version 2
// or later and their counts against the file's size, every transition's
// type, every type's abbreviation, and the footer line after the data with
// its TZ string, as far as musl's parser trusts it. A file of version 1
// alone fails: musl would take it for a later one and read past its end.
bool zone_file_is_sound(const uint8_t* bytes, size_t size);

#endif
