// Where the engine finds the JVM it starts, without starting one (that is tests/engine/jni/).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "vq/jni.h"

namespace {

// Sets or unsets JAVA_HOME for one test and puts it back after.
class JavaHome {
public:
    explicit JavaHome(const char* value) {
        if (const char* old = std::getenv("JAVA_HOME")) saved_ = old;
        if (value) ::setenv("JAVA_HOME", value, 1); else ::unsetenv("JAVA_HOME");
    }
    ~JavaHome() {
        if (saved_) ::setenv("JAVA_HOME", saved_->c_str(), 1); else ::unsetenv("JAVA_HOME");
    }

private:
    std::optional<std::string> saved_;
};

TEST(JvmLibrary, WithoutJavaHomeTheBuildsJdkComesFirstAndLoadsOnThisCpu) {
    JavaHome unset(nullptr);
    const std::vector<std::string> candidates = vq::jni::jvmLibraryCandidates();
    ASSERT_EQ(candidates.size(), 1u) << "the build found no JDK";
    // A library of the build machine's CPU in a cross build would not load here.
    void* jvm = dlopen(candidates[0].c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(jvm, nullptr) << candidates[0] << ": " << dlerror();
    EXPECT_NE(dlsym(jvm, "JNI_CreateJavaVM"), nullptr);
}

TEST(JvmLibrary, JavaHomeIsTriedBeforeTheBuildsJdk) {
    std::string buildJdk;
    {
        JavaHome unset(nullptr);
        ASSERT_EQ(vq::jni::jvmLibraryCandidates().size(), 1u);
        buildJdk = vq::jni::jvmLibraryCandidates()[0];
    }
    struct Case {
        const char* javaHome;
        std::vector<std::string> candidates;
    };
    const std::vector<Case> cases = {
        {"/opt/other-jdk", {"/opt/other-jdk/lib/server/libjvm.so", buildJdk}},
        {"", {buildJdk}},  // set but empty: as if unset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.javaHome);
        JavaHome set(c.javaHome);
        EXPECT_EQ(vq::jni::jvmLibraryCandidates(), c.candidates);
    }
}

}  // namespace
