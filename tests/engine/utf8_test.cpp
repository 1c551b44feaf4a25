// UTF-8 repair and the JVM's modified UTF-8, without a JVM.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vq/jni.h"

namespace {

// U+FFFD, the replacement character, as its three UTF-8 bytes. The tables below count these to
// show how many replacements a broken sequence yields.
const std::string kFffd = "\xEF\xBF\xBD";

// The number of replacements follows where a sequence stops being possible. E2 82 before z is a
// good start cut off, so both bytes become one U+FFFD. In E0 80 AF the 80 can't follow E0, so no
// good start is longer than one byte and each of the three is replaced by itself.
TEST(Utf8, SanitizeKeepsValidTextAndReplacesEachIllFormedPart) {
    struct Case {
        const char* label;
        std::string in, out;
    };
    // The zero case passes its length of 3, since a std::string built from the bare literal would
    // end at the zero and test only "a".
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"ascii", "Dump path", "Dump path"},
        {"2, 3 and 4 bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8D\x89", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8D\x89"},
        {"largest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"stray continuation", "a\x80z", "a" + kFffd + "z"},
        {"lone lead at the end", "ab\xC3", "ab" + kFffd},
        {"truncated 3-byte, then ascii", "\xE2\x82z", kFffd + "z"},
        {"truncated 4-byte", "\xF0\x9F\x8D", kFffd},
        {"overlong 2-byte", "\xC0\xAF", kFffd + kFffd},
        {"overlong 3-byte", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
        {"surrogate", "\xED\xB0\x80", kFffd + kFffd + kFffd},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        {"invalid lead bytes", "\xF8\xFF\xFE", kFffd + kFffd + kFffd},
        {"embedded zero kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(vq::jni::sanitizeUtf8(c.in), c.out);
    }
}

// A code point above U+FFFF is split in two and each half is written as three bytes. For U+1F349,
// taking off 0x10000 leaves 0xF349: the upper bits 0x3C give D83C (ED A0 BC), the low ten bits
// 0x349 give DF49 (ED BD 89).
TEST(Utf8, ModifiedUtf8UsesSurrogatePairsAndTwoByteZero) {
    struct Case {
        const char* label;
        std::string in, out;
    };
    // In the zero case the literal is split before "b" because b is a hex digit and would
    // otherwise be read as part of the \x80 escape.
    const std::vector<Case> cases = {
        {"ascii unchanged", "abc", "abc"},
        {"BMP unchanged", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
        // U+1F349 = D83C DF49
        {"supplementary", "\xF0\x9F\x8D\x89", "\xED\xA0\xBC\xED\xBD\x89"},
        // U+10000 = D800 DC00, U+10FFFF = DBFF DFFF
        {"first supplementary", "\xF0\x90\x80\x80", "\xED\xA0\x80\xED\xB0\x80"},
        {"last code point", "\xF4\x8F\xBF\xBF", "\xED\xAF\xBF\xED\xBF\xBF"},
        {"zero", std::string("a\0b", 3), "a\xC0\x80" "b"},
        {"broken bytes replaced first", "x\xFF", "x" + kFffd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string m = vq::jni::toModifiedUtf8(c.in);
        EXPECT_EQ(m, c.out);
        // c_str() covers the whole result here: a zero in the input has become C0 80, so no zero
        // byte ends the text early.
        EXPECT_TRUE(vq::jni::isModifiedUtf8(m.c_str()));
    }
}

TEST(Utf8, IsModifiedUtf8AcceptsOnlyWhatNewStringUtfReads) {
    struct Case {
        const char* text;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xC0\x80", true},                  // U+0000
        {"\xED\xA0\xBC\xED\xBD\x89", true},  // a surrogate pair
        {"\xED\xA0\x80", true},              // a lone surrogate is still a Java string
        {"\xF0\x9F\x8D\x89", false},         // standard 4-byte form
        {"\xC1\x81", false},                 // overlong
        {"\xE0\x80\x80", false},             // overlong
        {"\x80", false},
        {"\xC3", false},
        {"\xE2\x82", false},
        {"\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(vq::jni::isModifiedUtf8(c.text), c.valid) << c.text;
    EXPECT_FALSE(vq::jni::isModifiedUtf8(nullptr));
}

TEST(Utf8, FromModifiedUtf8RestoresStandardUtf8) {
    // 11 counts "zero", the zero byte and "inside", so the text after the zero takes part in the
    // round trip.
    const std::vector<std::string> texts = {"", "plain", "\xC3\xA9\xE2\x82\xAC",
                                            "\xF0\x9F\x8D\x89 / \xF4\x8F\xBF\xBF",
                                            std::string("zero\0inside", 11)};
    for (const auto& text : texts) EXPECT_EQ(vq::jni::fromModifiedUtf8(vq::jni::toModifiedUtf8(text)), text);
    // Lone surrogates and broken bytes have no standard form.
    EXPECT_EQ(vq::jni::fromModifiedUtf8("\xED\xA0\x80x"), kFffd + "x");
    // A lone surrogate is decoded as one unit and gives one U+FFFD, while sanitizeUtf8 gives three
    // for these same bytes.
    EXPECT_EQ(vq::jni::fromModifiedUtf8("\xED\xB0\x80"), kFffd);
    EXPECT_EQ(vq::jni::fromModifiedUtf8("a\xFF"), "a" + kFffd);
}

}  // namespace
