# The packages the engine builds against, found once for every project that adds engine/ (the
# game's build and the fuzz harnesses in tests/fuzz).
#
# A library is found as a package unless the project that includes this one made its target
# already (the phone's build adds SDL, SDL_ttf and libpng from their sources).
macro(vq_find_package target)
  if(NOT TARGET ${target})
    find_package(${ARGN})
  endif()
endmacro()
vq_find_package(SDL2::SDL2 SDL2 REQUIRED)
vq_find_package(SDL2_ttf::SDL2_ttf SDL2_ttf REQUIRED)
vq_find_package(PNG::PNG PNG REQUIRED)
vq_find_package(nlohmann_json::nlohmann_json nlohmann_json REQUIRED)
find_package(Threads REQUIRED)
if(ANDROID)
  find_package(JNI REQUIRED)  # the NDK's jni.h
else()
  # The build machine's JDK (Debian's, by default): JNI headers, and the JVM that the tests, the
  # sim and the desktop program start.
  function(vq_debian_cpu out processor)
    if(processor STREQUAL "x86_64")
      set(processor amd64)
    elseif(processor STREQUAL "aarch64")
      set(processor arm64)
    endif()
    set(${out} ${processor} PARENT_SCOPE)
  endfunction()
  vq_debian_cpu(vq_host_cpu ${CMAKE_HOST_SYSTEM_PROCESSOR})
  if(NOT DEFINED ENV{JAVA_HOME} AND EXISTS /usr/lib/jvm/java-17-openjdk-${vq_host_cpu})
    set(ENV{JAVA_HOME} /usr/lib/jvm/java-17-openjdk-${vq_host_cpu})
  endif()
  find_package(PkgConfig REQUIRED)
  find_package(JNI REQUIRED)
  # The libjvm.so that startJavaVM tries when JAVA_HOME is unset at run time (engine/src/jni): the
  # JDK found above, or in a cross build Debian's JRE of the target CPU (scripts/deps.sh installs
  # it; the build machine's library would not load there).
  set(vq_jvm ${JAVA_JVM_LIBRARY})
  if(CMAKE_CROSSCOMPILING)
    vq_debian_cpu(vq_target_cpu ${CMAKE_SYSTEM_PROCESSOR})
    set(vq_jvm /usr/lib/jvm/java-17-openjdk-${vq_target_cpu}/lib/server/libjvm.so)
    if(NOT EXISTS ${vq_jvm})
      set(vq_jvm "")
    endif()
  endif()
  set(VQ_JVM_LIBRARY "${vq_jvm}" CACHE FILEPATH "libjvm.so the programs start when JAVA_HOME is unset")
endif()
