# The Linux targets of Debian's cross compilers, by Debian architecture:
# daytest_linux_target(ARCH) sets, in the caller's scope, the processor
# (CMAKE_SYSTEM_PROCESSOR's value), the GNU and musl triples (the compiler's
# prefix, and the multiarch directories of the target's C library and of
# musl) and the qemu-user program that runs the target's code.
function(daytest_linux_target arch)
  if(arch STREQUAL "arm64")
    set(target aarch64 aarch64-linux-gnu aarch64-linux-musl qemu-aarch64)
  elseif(arch STREQUAL "armhf")
    set(target arm arm-linux-gnueabihf arm-linux-musleabihf qemu-arm)
  else()
    message(FATAL_ERROR "No Linux target for the Debian architecture '${arch}'")
  endif()
  list(GET target 0 processor)
  list(GET target 1 cross_triple)
  list(GET target 2 musl_triple)
  list(GET target 3 qemu)
  set(DAYTEST_PROCESSOR ${processor} PARENT_SCOPE)
  set(DAYTEST_CROSS_TRIPLE ${cross_triple} PARENT_SCOPE)
  set(DAYTEST_MUSL_TRIPLE ${musl_triple} PARENT_SCOPE)
  set(DAYTEST_QEMU ${qemu} PARENT_SCOPE)
endfunction()
