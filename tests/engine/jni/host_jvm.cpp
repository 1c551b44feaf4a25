// jni_tests: the host jar on the JVM's class path, the game library loaded by AppActivity.
#include "jvm_fixture.h"

namespace {
const bool registered = jnitest::registerJvm({VQ_HOST_JAR, {}, nullptr});
}
