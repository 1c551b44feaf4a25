# vq_warnings: the compiler warnings of our own code, as an interface target that every target
# of ours links (PRIVATE), so that third-party code built in the same tree never gets them.
# The flags and the reasons for each are in docs/testing.md ("Warnings").
#
# VQ_WERROR makes every warning an error. The presets CI builds with set it ON, so a new warning
# fails CI; -DVQ_WERROR=OFF turns it off for a build of one's own.
include_guard(GLOBAL)
option(VQ_WERROR "Treat compiler warnings as errors" OFF)

add_library(vq_warnings INTERFACE)
target_compile_options(vq_warnings INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  -Wshadow -Wfloat-conversion
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast>
  $<$<BOOL:${VQ_WERROR}>:-Werror>)
