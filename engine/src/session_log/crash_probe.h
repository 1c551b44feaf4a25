// A crash on purpose, for the tests that check a crash replays from its session log. Built only
// with VQ_TEST_HOOKS (every build type but Release); elsewhere the call does nothing.
//
// The trigger is input the sim can send and the log records: the key codes 9001, 9002, 9003
// pressed one after the other (any other key in between starts the sequence over).
#pragma once

namespace vq::detail {

constexpr int kCrashProbeKeys[] = {9001, 9002, 9003};

void crashProbeKey(int code);

}  // namespace vq::detail
