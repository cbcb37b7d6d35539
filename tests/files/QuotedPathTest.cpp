// Paths as every message and table shows them: plain where a name is printable on one line,
// quoted with escapes where it holds control characters, bytes that are not UTF-8, direction
// marks or a leading quote.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "files/QuotedPath.h"
#include "tests/support/Prints.h"

namespace trel::files {
namespace {

struct QuoteCase {
    std::string name, text, shown;
};

void PrintTo(const QuoteCase& c, std::ostream* os) {
    *os << c.name;
}

class QuotedPathCases : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuotedPathCases, ShowsTheNameOnOneSafeLine) {
    EXPECT_EQ(quotedPath(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Tool, QuotedPathCases,
    testing::Values(
        QuoteCase{"Plain", "refs/ind-001.json", "refs/ind-001.json"},
        QuoteCase{"SpacesAndBackslashStayPlain", "my refs\\a b.json", "my refs\\a b.json"},
        QuoteCase{"Utf8StaysPlain", "Ωμέγα/éléphant.json", "Ωμέγα/éléphant.json"},
        QuoteCase{"Empty", "", "\"\""}, QuoteCase{"Newline", "a\nb.json", "\"a\\nb.json\""},
        QuoteCase{"TabAndReturn", "a\tb\r.json", "\"a\\tb\\r.json\""},
        QuoteCase{"TerminalEscape", "\x1b[31mred.json", "\"\\x1b[31mred.json\""},
        QuoteCase{"Delete", "a\x7f.json", "\"a\\x7f.json\""},
        QuoteCase{"NotUtf8", "ind-\xff.json", "\"ind-\\xff.json\""},
        QuoteCase{"OverlongSlash", "a\xc0\xaf.json", "\"a\\xc0\\xaf.json\""},
        QuoteCase{"Surrogate", "\xed\xa0\x80.json", "\"\\xed\\xa0\\x80.json\""},
        QuoteCase{"CutSequence", "x\xe2\x82", "\"x\\xe2\\x82\""},
        QuoteCase{"C1Control", "x\xc2\x85y", "\"x\\u{0085}y\""},
        QuoteCase{"RightToLeftOverride", "\xe2\x80\xaegpj.json", "\"\\u{202e}gpj.json\""},
        // Quoted because a plain name never starts with a quote; the quote is escaped.
        QuoteCase{"LeadingQuote", "\"x\".json", "\"\\\"x\\\".json\""},
        QuoteCase{"QuoteAndNewline", "a\"\n", "\"a\\\"\\n\""}),
    test::CaseName());

}  // namespace
}  // namespace trel::files
