#pragma once

// The catalogue's word rules: how a text splits into words for the word index and for
// TEXTSEARCH. One tokenizer serves both the FTS5 index and the in-memory evaluation, so the
// index and the predicate can never disagree.
//
// Splitting: a space character (codes 1 to 31, the blank and * + , - . / : ; < = > \ `) ends
// the current word; an include character (0-9, A-Z, a-z, _ and every byte from 128 up, that is
// every non-ASCII character) is appended to it; any other character is dropped without ending
// the word (so "don't" gives "dont"). Words are folded with Unicode case folding (NFC), cut to
// 60 characters, and compared as folded text.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::catalogue {

inline constexpr size_t kMaxWordChars = 60;

// The 22 stop words in their order, upper case.
const std::vector<std::string>& stopWords();
// True when word (already folded) is a stop word.
bool isStopWord(std::string_view foldedWord);

// Folds word to the form the index stores: NFC, Unicode case folding, at most 60 characters.
std::string foldWord(std::string_view word);

// Calls emit for every word of text in order, folded and cut; begin and end are the byte
// offsets of the raw word in text. Stop words are passed too: the caller decides. With
// searchMode the asterisk is a word character.
void forEachWord(std::string_view text, bool searchMode,
                 const std::function<void(std::string_view word, size_t begin, size_t end)>& emit);

// The words of a column value that the index holds: folded, stop words left out, each word
// once, in order of first occurrence.
std::vector<std::string> indexWords(std::string_view text);

// One word of a search text.
struct SearchTerm
{
    std::string word; // folded; without the trailing asterisk for a prefix
    bool prefix = false;
};

// The words of a search text that must be found: folded, each once, stop words (not prefix
// terms) left out. An empty result means "true for every row".
std::vector<SearchTerm> searchTerms(std::string_view searchText);

// TEXTSEARCH(searchText in a column holding value), evaluated directly: every search word
// must be found among the value's words (a prefix term when some word begins with it); stop
// words are ignored; a search text without words is true.
bool textMatches(std::string_view searchText, std::string_view value);

} // namespace kiv::catalogue
