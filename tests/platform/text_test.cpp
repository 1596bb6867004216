#include "platform/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace skarmo::platform {
namespace {

TEST(TextTest, DecimalHasNoBlankAndASignOnlyForNegatives) {
    EXPECT_EQ(toDecimal(0), "0");
    EXPECT_EQ(toDecimal(143), "143");
    EXPECT_EQ(toDecimal(-7), "-7");
    // INT_MIN has no positive counterpart in int, so negating it before conversion would overflow.
    EXPECT_EQ(toDecimal(INT_MIN), "-2147483648");
}

TEST(TextTest, UpperCasesOnlyTheLettersAToZ) {
    EXPECT_EQ(upperCase("abz AZ 09 {`}"), "ABZ AZ 09 {`}");
    // Bytes above 0x7F pass through unchanged, even where the code page has a letter.
    EXPECT_EQ(upperCase("\x82\xE4y"), "\x82\xE4Y");
}

TEST(TextTest, ComparesBytesAsUnsignedValues) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const std::vector<Case> cases = {
        {"abc", "abc", 0}, {"ab", "abc", -1}, {"abd", "abc", 1}, {"\xFF", "a", 1},
        {"", "", 0},       {"", "a", -1},     {"B", "a", -1},
    };
    for (const Case& c : cases) {
        const int result = compareBytes(c.a, c.b);
        // Reduces the result to -1, 0 or 1, as its size is of no concern here. With signed bytes
        // "\xFF" would sort before "a".
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// Text that is too long loses its end, not its start: "12345" in width 3 gives "123".
TEST(TextTest, RightJustifyPadsOrCuts) {
    EXPECT_EQ(rightJustify("1234", 10), "      1234");
    EXPECT_EQ(rightJustify("101", 3), "101");
    EXPECT_EQ(rightJustify("12345", 3), "123");
    EXPECT_EQ(rightJustify("", 2), "  ");
    EXPECT_EQ(rightJustify("x", 0), "");
}

TEST(TextTest, Base64UrlHasNoPaddingAndComesBackWhole) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"", ""},        {"f", "Zg"},         {"fo", "Zm8"},
        {"foo", "Zm9v"}, {"\xFB\xFF", "-_8"}, {std::string("\0\n", 2), "AAo"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toBase64Url(c.bytes), c.text);
        EXPECT_EQ(fromBase64Url(c.text), c.bytes) << c.text;
    }
}

TEST(TextTest, Base64UrlRefusesEveryOtherCharacter) {
    for (const char* text : {"Zg==", "Zm+v", "Zm/v", "Zm 9", "Zm\n9"}) {
        EXPECT_FALSE(fromBase64Url(text)) << text;
    }
}

TEST(TextTest, EscapesEveryControlCharacterAndWhatIsNoUtf8) {
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"plain text", "a tape: as recorded", "a tape: as recorded"},
        {"a terminal's escape and a title", "\x1b[2K\r\x1b]0;t\x07ok",
         "\\x1b[2K\\x0d\\x1b]0;t\\x07ok"},
        {"NUL, LF, tab and DEL", std::string("a\0b\n\t\x7f", 6), "a\\x00b\\x0a\\x09\\x7f"},
        {"C1 controls as UTF-8",
         "\xc2\x9b"
         "2J\xc2\x85",
         "\\xc2\\x9b"
         "2J\\xc2\\x85"},
        {"a raw C1 byte",
         "\x9b"
         "2J",
         "\\x9b"
         "2J"},
        {"UTF-8 of two, three and four bytes stays", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae",
         "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae"},
        {"U+00A0, the first after the C1 controls", "\xc2\xa0", "\xc2\xa0"},
        {"an overlong form and a surrogate", "\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
        {"a character cut short at the end", "x\xe2\x82", "x\\xe2\\x82"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(escapeControls(c.text), c.shown);
    }
}

}  // namespace
}  // namespace skarmo::platform
