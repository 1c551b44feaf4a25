# The packages the engine builds against, found once for every project that adds engine/ (the
# game's build and the fuzz harnesses in tests/fuzz).
#
# A library is found as a package unless the project that includes this one made its target
# already (the phone's build adds SDL, SDL_ttf, SDL_mixer and libpng from their sources).
macro(vq_find_package target)
  if(NOT TARGET ${target})
    find_package(${ARGN})
  endif()
endmacro()
vq_find_package(SDL2::SDL2 SDL2 REQUIRED)
vq_find_package(SDL2_ttf::SDL2_ttf SDL2_ttf REQUIRED)
vq_find_package(SDL2_mixer::SDL2_mixer SDL2_mixer REQUIRED)
vq_find_package(PNG::PNG PNG REQUIRED)
vq_find_package(nlohmann_json::nlohmann_json nlohmann_json REQUIRED)
find_package(Threads REQUIRED)
if(ANDROID)
  find_package(JNI REQUIRED)  # the NDK's jni.h
else()
  # The build machine's JDK (Debian's, by default): JNI headers, and the JVM that the tests, the
  # sim and the desktop program start.
  set(vq_debian_cpu ${CMAKE_HOST_SYSTEM_PROCESSOR})
  if(vq_debian_cpu STREQUAL "x86_64")
    set(vq_debian_cpu amd64)
  elseif(vq_debian_cpu STREQUAL "aarch64")
    set(vq_debian_cpu arm64)
  endif()
  if(NOT DEFINED ENV{JAVA_HOME} AND EXISTS /usr/lib/jvm/java-17-openjdk-${vq_debian_cpu})
    set(ENV{JAVA_HOME} /usr/lib/jvm/java-17-openjdk-${vq_debian_cpu})
  endif()
  find_package(PkgConfig REQUIRED)
  find_package(JNI REQUIRED)
endif()
