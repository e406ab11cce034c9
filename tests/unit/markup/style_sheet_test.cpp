/*
 * Pins the exact text of the full balloon style sheet and checks that the smaller layout sheet is
 * a selection of its rules. The expected sheet is assembled from a table of selectors and
 * declarations, and both real sheets are split back into lines for counting and comparing.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "markup/markup.h"

namespace {

struct Rule {
    std::string selector;
    std::vector<std::string> declarations;
};

// Declarations are joined by a semicolon and a space with none after the last, and each rule ends
// with CR LF. The rule for big therefore becomes big {font-size:125%} on a line of its own.
std::string sheet_text(const std::vector<Rule>& rules) {
    std::string text;
    for (const Rule& rule : rules) {
        text += rule.selector + " {";
        for (std::size_t i = 0; i < rule.declarations.size(); ++i)
            text += (i ? "; " : "") + rule.declarations[i];
        text += "}\r\n";
    }
    return text;
}

std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each step skips the two characters of the line end. When the last rule is terminated, start
    // finishes at the size of the text; anything left over is reported below and not returned as a
    // line.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string_view::npos; start = end + 2)
        lines.emplace_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every rule ends with CR LF";
    return lines;
}

TEST(StyleSheet, HoldsTheSeventeenRulesByteForByte) {
    // Spaces inside the declarations are part of the comparison: some sizes have one after the
    // colon and others do not.
    const std::string expected = sheet_text({
        {"body", {"font-size: 10pt", "color:black", "font-family:Verdana"}},
        {"p", {"font-size: 10pt", "color:black", "font-family:Verdana", "font-weight:bold"}},
        {"h1", {"font-size: 14pt", "color:black", "font-family:Verdana", "font-weight:bold"}},
        {"h2", {"font-size: 13pt", "color:#ff9900", "font-family:Verdana", "font-weight:bold"}},
        {"h3", {"font-size: 12pt", "color:#ff9900", "font-family:Arial", "font-weight:bold"}},
        {"h4", {"font-size: 10pt", "color:black", "font-family:Verdana", "font-weight:bold"}},
        {"h5", {"font-size: 9pt", "color:#ff9900", "font-family:Verdana", "font-weight:bold"}},
        {"h6", {"font-size: 65%", "color:#626262", "font-family:Verdana", "font-weight:normal"}},
        {"pre", {"font-size: 9pt", "font-family:\"Courier\"", "background-color:#fbedbb"}},
        {"code", {"color:#990000", "font-family:Arial"}},
        {"a:link", {"text-decoration:none", "color:blue"}},
        {"a:hover", {"text-decoration:underline", "color:blue"}},
        {"sub", {"font-size:65%", "vertical-align:bottom"}},
        {"sup", {"font-size:65%", "vertical-align:top"}},
        {"big", {"font-size:125%"}},
        {"small", {"font-size:75%"}},
        {".cpp-comment", {"color:green", "font-style:italic"}},
    });
    // Checking both lengths on their own shows which side changed when the texts differ.
    EXPECT_EQ(markup::kBalloonStyleSheet.size(), 962u);
    EXPECT_EQ(expected.size(), 962u);
    EXPECT_EQ(std::string(markup::kBalloonStyleSheet), expected);
    EXPECT_EQ(lines_of(markup::kBalloonStyleSheet).size(), 17u);
}

TEST(StyleSheet, LayoutSheetKeepsOnlyRulesTheReaderDoesNotWriteInline) {
    const std::vector<std::string> full = lines_of(markup::kBalloonStyleSheet);
    const std::vector<std::string> kept = lines_of(markup::kLayoutStyleSheet);
    std::vector<std::string> selectors;
    for (const std::string& line : kept) {
        // Whole lines are looked up, so a kept rule must match the full sheet in every character,
        // not just in its selector.
        EXPECT_NE(std::find(full.begin(), full.end(), line), full.end()) << line;
        // The selector ends at the first space, which holds because none of these selectors
        // contains one.
        selectors.push_back(line.substr(0, line.find(' ')));
    }
    // The order counts too. The headings, links, sub, sup, big and small are absent because the
    // reader writes their styles into the tags.
    EXPECT_EQ(selectors, (std::vector<std::string>{"body", "p", "pre", "code", ".cpp-comment"}));
}

}  // namespace
