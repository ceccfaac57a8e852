#pragma once

// The word splitter as a template (src/catalogue only), so that the FTS5 tokenizer, which runs
// for every column of every written row, calls its callback directly. forEachWord() wraps it.

#include "catalogue/word_index.h"

#include <array>
#include <string>
#include <string_view>

namespace kiv::catalogue::detail {

enum CharClass : unsigned char { Dropped = 0, Space = 1, Include = 2, NonAscii = 3 };

constexpr std::array<unsigned char, 256> makeCharClasses()
{
    std::array<unsigned char, 256> t{};
    for (int c = 1; c <= 32; ++c) {
        t[c] = Space;
    }
    for (char c : std::string_view("*+,-./:;<=>\\`")) {
        t[static_cast<unsigned char>(c)] = Space;
    }
    for (int c = '0'; c <= '9'; ++c) {
        t[c] = Include;
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        t[c] = Include;
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        t[c] = Include;
    }
    t['_'] = Include;
    for (int c = 128; c < 256; ++c) {
        t[c] = NonAscii;
    }
    return t;
}
inline constexpr std::array<unsigned char, 256> kCharClasses = makeCharClasses();

// Folds a word that holds non-ASCII bytes (Unicode case folding, NFC) and cuts it to
// kMaxWordChars characters. Invalid UTF-8 keeps its bytes with ASCII letters lower-cased.
void foldNonAsciiWord(std::string& word);
// The same without the per-thread memory of recent words.
void foldUncached(std::string& word);

// Calls emit(word, begin, end) for every word of text, folded and cut; begin and end are the
// byte offsets of the raw word in text. ASCII letters are lower-cased while the word is
// collected, so only words with non-ASCII bytes go through Unicode folding.
template <typename Emit> void scanWords(std::string_view text, bool searchMode, std::string& word, Emit&& emit)
{
    word.clear();
    bool nonAscii = false;
    size_t begin = 0;
    size_t end = 0;
    auto flush = [&]() {
        if (word.empty()) {
            return;
        }
        // A trailing asterisk of a search word marks a prefix: the cut applies to the rest.
        const bool star = searchMode && word.back() == '*';
        if (star) {
            word.pop_back();
        }
        if (nonAscii) {
            foldNonAsciiWord(word);
        } else if (word.size() > kMaxWordChars) {
            word.resize(kMaxWordChars);
        }
        if (star) {
            word.push_back('*');
        }
        emit(std::string_view(word), begin, end);
        word.clear();
        nonAscii = false;
    };
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned char cls = kCharClasses[c];
        if (searchMode && c == '*') {
            cls = Include;
        }
        switch (cls) {
        case Space:
            flush();
            break;
        case Include:
            if (word.empty()) {
                begin = i;
            }
            word.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c));
            end = i + 1;
            break;
        case NonAscii:
            if (word.empty()) {
                begin = i;
            }
            word.push_back(static_cast<char>(c));
            nonAscii = true;
            end = i + 1;
            break;
        default: // dropped: neither part of the word nor its end
            if (!word.empty()) {
                end = i + 1;
            }
            break;
        }
    }
    flush();
}

} // namespace kiv::catalogue::detail
