# daytest_gzip(SOURCE OUTPUT): OUTPUT, in the build tree, made from SOURCE by
# gzip -9n: no name and no time in the header, so that the same sources give
# the same bytes. Manual pages and Debian's documents go in compressed.
find_program(GZIP gzip REQUIRED)
function(daytest_gzip source output)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${GZIP}" -9nc "${source}" > "${output}"
    DEPENDS "${source}"
    VERBATIM)
  get_filename_component(name "${output}" NAME)
  add_custom_target(gzip_${name} ALL DEPENDS "${output}")
endfunction()
