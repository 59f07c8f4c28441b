/*
 * Builds a page of at least the requested size from a Mersenne Twister seeded with 7: each step
 * picks one of six kinds of markup and fills it with sentences of random words until the text is
 * long enough. Every call returns the same bytes, so parsers compared on it get identical input.
 */
#pragma once

// A generated page for the HTML benchmarks: headings, paragraphs with
// links, lists, fonts, centred text and rules, from a fixed seed.

#include <iterator>
#include <random>
#include <string>

namespace bench {

inline std::string GeneratedPage(size_t bytes) {
    std::mt19937 rng(7);
    const char* const words[] = {"search",   "engine", "rank",     "keyword", "site",
                                 "position", "result", "tracking", "report",  "the",
                                 "a",        "of",     "and",      "daily",   "check"};
    const auto sentence = [&] {
        std::string s;
        // Sentences have 5 to 16 words, each followed by a space.
        const int n = 5 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) {
            s += words[rng() % std::size(words)];
            s += ' ';
        }
        return s;
    };
    std::string html = "<HTML><HEAD><TITLE>Generated</TITLE></HEAD><BODY BGCOLOR=#FFFFFF>\n";
    int item = 0;
    // The size is checked before each block, so the page overshoots bytes by up to one block plus
    // the closing tags; a bytes of 0 still gives the head and closing tags.
    while (html.size() < bytes) {
        switch (rng() % 6) {
            case 0:
                html += "<H2>" + sentence() + "</H2>\n";
                break;
            case 1:
                html += "<P>" + sentence() + "<A HREF=\"http://example.test/page" +
                        std::to_string(item++) + ".htm\">" + sentence() + "</A> " + sentence() +
                        "\n";
                break;
            case 2:
                html += "<UL>\n";
                for (int i = 0; i < 4; ++i) html += "<LI>" + sentence() + "\n";
                html += "</UL>\n";
                break;
            case 3:
                html += "<P><FONT SIZE=+1 COLOR=navy>" + sentence() + "</FONT><B>" + sentence() +
                        "</B> &amp; " + sentence() + "<I>" + sentence() + "</I>\n";
                break;
            case 4:
                html += "<OL><LI>" + sentence() + "<LI>" + sentence() + "</OL>\n";
                break;
            default:
                html += "<P ALIGN=center>" + sentence() + "<BR>" + sentence() + "<HR>\n";
                break;
        }
    }
    return html + "</BODY></HTML>\n";
}

}  // namespace bench
