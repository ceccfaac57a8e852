/*
 * Splits text into folded words, lists those the index holds, and evaluates a search text against
 * a value directly. These paths share one scanner and differ in whether asterisks are kept and in
 * how stop words and repeats are treated. ASCII words are lower-cased as they are collected, while
 * words with other bytes go through utf8proc behind a per-thread cache. Both sides of a comparison
 * have been folded and cut alike, so plain byte comparison is enough.
 */
#include "catalogue/word_index.h"

#include "catalogue/fts.h"
#include "catalogue/word_scan.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <utf8proc.h>

namespace kiv::catalogue {

namespace {

// No entry may be longer than five bytes, since the packed test below holds no more. The
// upper-case list in stopWords() is separate and must be changed together with this one.
constexpr std::array<std::string_view, 22> kStopWordsLower = {
    "a",  "an",   "and", "be",   "for", "how", "in",   "is",   "it",    "of",  "on",
    "or", "that", "the", "this", "to",  "was", "what", "when", "which", "why", "will"};

// Cuts a UTF-8 word to kMaxWordChars code points.
void cutWord(std::string& w)
{
    size_t chars = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and any other byte starts one. The cut
        // falls just before the start of character 61, so no character is split.
        if ((static_cast<unsigned char>(w[i]) & 0xC0) != 0x80) {
            if (chars == kMaxWordChars) {
                w.resize(i);
                return;
            }
            ++chars;
        }
    }
}

} // namespace

const std::vector<std::string>& stopWords()
{
    static const std::vector<std::string> words = {"A",   "AN",   "AND",  "BE",    "FOR",  "HOW", "IN",   "IS",
                                                   "IT",  "OF",   "ON",   "OR",    "THAT", "THE", "THIS", "TO",
                                                   "WAS", "WHAT", "WHEN", "WHICH", "WHY",  "WILL"};
    return words;
}

namespace {

// A word of up to five bytes as one number (its length in the top byte), so that the stop-word
// test, made for every word indexed, is a few integer comparisons.
constexpr uint64_t packWord(std::string_view w)
{
    uint64_t v = w.size();
    for (char c : w) {
        v = (v << 8) | static_cast<unsigned char>(c);
    }
    // Short words are padded with zero bytes to five characters: "is" is 0x026973 after the loop
    // and 0x026973000000 after the shift by 24 bits. A word over five bytes would make 5 - size
    // wrap around, so callers check the length first.
    return v << (8 * (5 - w.size()));
}

constexpr std::array<uint64_t, kStopWordsLower.size()> kPackedStopWords = [] {
    std::array<uint64_t, kStopWordsLower.size()> out{};
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = packWord(kStopWordsLower[i]);
    }
    return out;
}();

} // namespace

bool isStopWord(std::string_view w)
{
    // Longer words cannot be in the list, and packWord cannot take them.
    if (w.empty() || w.size() > 5) {
        return false;
    }
    const uint64_t v = packWord(w);
    for (uint64_t s : kPackedStopWords) {
        if (s == v) {
            return true;
        }
    }
    return false;
}

bool detail::isStopWordPrefix(std::string_view stem)
{
    // A stem longer than a stop word never equals it, because substr stops at the word's end. "wh"
    // is found through "what"; an empty stem gives true.
    for (std::string_view s : kStopWordsLower) {
        if (s.substr(0, stem.size()) == stem) {
            return true;
        }
    }
    return false;
}

void detail::foldNonAsciiWord(std::string& w)
{
    // Names and titles use the same words again and again, and a Unicode fold costs many times
    // a look-up: each thread keeps the folded forms of the words it met last.
    thread_local std::unordered_map<std::string, std::string> recent;
    if (auto it = recent.find(w); it != recent.end()) {
        w = it->second;
        return;
    }
    // The whole map is dropped at 4096 entries, which bounds each thread's memory without tracking
    // which words are old.
    if (recent.size() >= 4096) {
        recent.clear();
    }
    // Folding overwrites w, so the raw form is kept aside as the key.
    std::string raw = w;
    foldUncached(w);
    recent.emplace(std::move(raw), w);
}

void detail::foldUncached(std::string& w)
{
    utf8proc_uint8_t* out = nullptr;
    utf8proc_ssize_t n =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(w.data()), static_cast<utf8proc_ssize_t>(w.size()), &out,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD));
    // A negative result is utf8proc's error code. On success the buffer comes from malloc and is
    // released with free below, which also accepts the null of a failed call.
    if (n >= 0 && out) {
        w.assign(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
    } else {
        // Invalid UTF-8: keep the bytes, fold ASCII letters only.
        for (char& c : w) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c + 32);
            }
        }
    }
    std::free(out);
    // The cut comes after folding because folding can lengthen a word: 60 times "ß" becomes 120
    // times "s", of which 60 stay.
    cutWord(w);
}

std::string foldWord(std::string_view word)
{
    std::string w(word);
    bool nonAscii = false;
    for (char& c : w) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
        nonAscii = nonAscii || static_cast<unsigned char>(c) >= 128;
    }
    // In a pure ASCII word bytes and characters are the same, so the size alone decides the cut.
    if (nonAscii) {
        detail::foldNonAsciiWord(w);
    } else if (w.size() > kMaxWordChars) {
        w.resize(kMaxWordChars);
    }
    return w;
}

void forEachWord(std::string_view text, bool searchMode,
                 const std::function<void(std::string_view word, size_t begin, size_t end)>& emit)
{
    // One buffer serves all the words, so the view passed to emit is valid only during that call;
    // callers that keep a word copy it.
    std::string word;
    word.reserve(64);
    detail::scanWords(text, searchMode, word, emit);
}

std::vector<std::string> indexWords(std::string_view text)
{
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    forEachWord(text, false, [&](std::string_view w, size_t, size_t) {
        // The set tells whether a word is new and the vector keeps the order: "The cat and the
        // Cat" gives only "cat".
        if (!isStopWord(w) && seen.emplace(w).second) {
            out.emplace_back(w);
        }
    });
    return out;
}

std::vector<SearchTerm> searchTerms(std::string_view searchText)
{
    std::vector<SearchTerm> out;
    forEachWord(searchText, true, [&](std::string_view w, size_t, size_t) {
        SearchTerm t;
        // A prefix term skips the stop-word test, so "the*" stays a term while "the" is left out.
        // Only the last asterisk is taken off.
        if (!w.empty() && w.back() == '*') {
            t.prefix = true;
            t.word = std::string(w.substr(0, w.size() - 1));
        } else {
            if (isStopWord(w)) {
                return;
            }
            t.word = std::string(w);
        }
        // "cat" and "cat*" are different terms, so the flag is compared as well as the word.
        for (const auto& o : out) {
            if (o.prefix == t.prefix && o.word == t.word) {
                return;
            }
        }
        out.push_back(std::move(t));
    });
    return out;
}

bool detail::termsMatch(const std::vector<SearchTerm>& terms, std::string_view value)
{
    if (terms.empty()) {
        return true;
    }
    std::vector<std::string> words;
    // The value is split once for all terms. Its stop words and repeats stay in the list, which
    // does not change the outcome.
    forEachWord(value, false, [&](std::string_view w, size_t, size_t) { words.emplace_back(w); });
    for (const auto& t : terms) {
        bool found = std::any_of(words.begin(), words.end(), [&](const std::string& w) {
            // A prefix term "cat" accepts "cat" and "catalogue" but not "ca"; without the flag the
            // whole word must be equal.
            return t.prefix ? w.compare(0, t.word.size(), t.word) == 0 && w.size() >= t.word.size() : w == t.word;
        });
        if (!found) {
            return false;
        }
    }
    return true;
}

bool textMatches(std::string_view searchText, std::string_view value)
{
    return detail::termsMatch(searchTerms(searchText), value);
}

} // namespace kiv::catalogue
