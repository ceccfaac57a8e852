#pragma once

// Words of a text worked out ahead of the write that stores it. A population run's writing
// thread is its bottleneck, and splitting a new document's file name into words is part of each
// insert: the run splits the names on its deciding thread instead and hands the words to the
// write through a PreparedWordsHint. The word index takes them only for exactly the text they
// were made from, so a hint never changes what is indexed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::catalogue {

// The words of text that the word index holds (as indexWords gives them), each with the byte
// range of its raw form in text.
class PreparedWords
{
  public:
    PreparedWords() = default;
    explicit PreparedWords(std::string_view text);

    struct Word
    {
        std::string_view folded;
        uint32_t begin = 0;
        uint32_t end = 0;
    };

    // False for words that were not made (default-constructed, or a text with too many words).
    bool ready() const { return m_ready; }
    // True when these are the words of text.
    bool isFor(std::string_view text) const { return m_ready && m_text == text; }
    // Calls emit(word) for every word in order; stops at the first one that returns false.
    template <typename Emit> bool forEach(Emit&& emit) const
    {
        for (const Stored& s : m_words) {
            if (!emit(Word{std::string_view(m_folded).substr(s.offset, s.size), s.begin, s.end})) {
                return false;
            }
        }
        return true;
    }

  private:
    struct Stored
    {
        uint32_t begin, end, offset, size;
    };
    bool m_ready = false;
    std::string m_text;
    std::string m_folded; // the folded words one after another
    std::vector<Stored> m_words;
};

// Makes words known to the word index writes of this thread while it lives; null makes none
// known. Hints nest: the innermost one counts.
class PreparedWordsHint
{
  public:
    explicit PreparedWordsHint(const PreparedWords* words);
    // Words handed over: a write that keeps its record for later may take them (take()).
    struct Handed
    {
        PreparedWords* words;
    };
    explicit PreparedWordsHint(Handed handed);
    ~PreparedWordsHint();
    PreparedWordsHint(const PreparedWordsHint&) = delete;
    PreparedWordsHint& operator=(const PreparedWordsHint&) = delete;

    // The words of the innermost hint of this thread when they are those of text, else null.
    static const PreparedWords* wordsFor(std::string_view text);
    // The words of the innermost hint when they were handed over and are those of text, moved
    // out (the hint then knows none); else nothing.
    static std::optional<PreparedWords> take(std::string_view text);

  private:
    PreparedWordsHint* m_previous;
    const PreparedWords* m_words;
    PreparedWords* m_handed = nullptr;
};

} // namespace kiv::catalogue
