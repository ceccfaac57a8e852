#include "catalogue/prepared_words.h"

#include "catalogue/word_index.h"
#include "catalogue/word_scan.h"

#include <limits>

namespace kiv::catalogue {

namespace {

thread_local PreparedWordsHint* t_hint = nullptr;

constexpr size_t kMaxWords = 64;

} // namespace

PreparedWords::PreparedWords(std::string_view text) : m_text(text)
{
    if (text.size() > std::numeric_limits<uint32_t>::max()) {
        return; // never met for a file name; the index then splits the text itself
    }
    std::string word;
    bool tooMany = false;
    detail::scanWords(text, false, word, [&](std::string_view w, size_t begin, size_t end) {
        if (tooMany || isStopWord(w)) {
            return;
        }
        // Each word once, looked up one by one: a file name has a few words. A text with many
        // more is left to the index to split.
        if (m_words.size() >= kMaxWords) {
            tooMany = true;
            return;
        }
        for (const Stored& s : m_words) {
            if (std::string_view(m_folded).substr(s.offset, s.size) == w) {
                return;
            }
        }
        m_words.push_back({static_cast<uint32_t>(begin), static_cast<uint32_t>(end),
                           static_cast<uint32_t>(m_folded.size()), static_cast<uint32_t>(w.size())});
        m_folded += w;
    });
    if (tooMany) {
        m_words.clear();
        m_folded.clear();
        return;
    }
    m_ready = true;
}

PreparedWordsHint::PreparedWordsHint(const PreparedWords* words) : m_previous(t_hint), m_words(words)
{
    t_hint = this;
}

PreparedWordsHint::PreparedWordsHint(Handed handed) : m_previous(t_hint), m_words(handed.words), m_handed(handed.words)
{
    t_hint = this;
}

PreparedWordsHint::~PreparedWordsHint()
{
    t_hint = m_previous;
}

const PreparedWords* PreparedWordsHint::wordsFor(std::string_view text)
{
    return t_hint && t_hint->m_words && t_hint->m_words->isFor(text) ? t_hint->m_words : nullptr;
}

std::optional<PreparedWords> PreparedWordsHint::take(std::string_view text)
{
    if (!t_hint || !t_hint->m_handed || !t_hint->m_handed->isFor(text)) {
        return std::nullopt;
    }
    std::optional<PreparedWords> out(std::move(*t_hint->m_handed));
    t_hint->m_words = nullptr;
    t_hint->m_handed = nullptr;
    return out;
}

} // namespace kiv::catalogue
