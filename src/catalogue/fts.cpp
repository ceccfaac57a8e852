#include "catalogue/fts.h"

#include "catalogue/prepared_words.h"
#include "catalogue/word_scan.h"
#include "util/error.h"

#include <algorithm>
#include <cstdint>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

namespace kiv::catalogue::detail {

namespace {

// --- The "kiv" FTS5 tokenizer --------------------------------------------------------------

// One tokenizer object per word index table and connection; FTS5 never nests its calls, so the
// buffers are reused from column to column.
struct KivTokenizer
{
    std::string word;

    // The words already passed for the column being tokenized: an open-addressing set of
    // indexes into seen (0 = empty slot), the words themselves stored one after another in
    // seenText.
    struct Seen
    {
        uint64_t hash;
        uint32_t offset;
        uint32_t size;
    };
    std::vector<Seen> seen;
    std::string seenText;
    std::vector<uint32_t> slots = std::vector<uint32_t>(64, 0);

    void startColumn()
    {
        seen.clear();
        seenText.clear();
        if (slots.size() > 1024) {
            slots.assign(64, 0); // after a very long column: don't clear a large table for every short one
        } else {
            std::fill(slots.begin(), slots.end(), 0);
        }
    }

    static uint64_t hashOf(std::string_view w)
    {
        uint64_t h = 14695981039346656037ull; // FNV-1a
        for (char c : w) {
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        return h;
    }

    // True the first time w occurs since startColumn().
    bool firstTime(std::string_view w)
    {
        const uint64_t h = hashOf(w);
        const size_t mask = slots.size() - 1;
        size_t i = h & mask;
        for (; slots[i] != 0; i = (i + 1) & mask) {
            const Seen& s = seen[slots[i] - 1];
            if (s.hash == h && std::string_view(seenText).substr(s.offset, s.size) == w) {
                return false;
            }
        }
        seen.push_back({h, static_cast<uint32_t>(seenText.size()), static_cast<uint32_t>(w.size())});
        seenText += w;
        slots[i] = static_cast<uint32_t>(seen.size());
        if (seen.size() * 2 > slots.size()) {
            grow();
        }
        return true;
    }

    void grow()
    {
        slots.assign(slots.size() * 2, 0);
        const size_t mask = slots.size() - 1;
        for (size_t k = 0; k < seen.size(); ++k) {
            size_t i = seen[k].hash & mask;
            while (slots[i] != 0) {
                i = (i + 1) & mask;
            }
            slots[i] = static_cast<uint32_t>(k + 1);
        }
    }
};

int tokCreate(void*, const char**, int, Fts5Tokenizer** out)
{
    auto* t = new KivTokenizer;
    t->word.reserve(64);
    *out = reinterpret_cast<Fts5Tokenizer*>(t);
    return SQLITE_OK;
}

void tokDelete(Fts5Tokenizer* t)
{
    delete reinterpret_cast<KivTokenizer*>(t);
}

int tokTokenize(Fts5Tokenizer* tokenizer, void* ctx, int flags, const char* text, int n,
                int (*token)(void*, int, const char*, int, int, int))
{
    auto* self = reinterpret_cast<KivTokenizer*>(tokenizer);
    // Documents leave stop words out of the index. Queries are built from words that are
    // already folded; a stop word there is the stem of a prefix term and must stay.
    //
    // The index keeps which columns of a row hold a word, not where (detail=column), so a word
    // that comes again in the same column is passed once: each word costs a look-up in the index
    // being built. The same text always gives the same words, which deleting a row relies on.
    if (n <= 0) {
        return SQLITE_OK; // an empty column has no words (most columns of a new record are empty)
    }
    const bool document = (flags & FTS5_TOKENIZE_DOCUMENT) != 0;
    int rc = SQLITE_OK;
    if (document) {
        const std::string_view all(text, static_cast<size_t>(n));
        if (const PreparedWords* prepared = PreparedWordsHint::wordsFor(all)) {
            prepared->forEach([&](const PreparedWords::Word& w) {
                rc = token(ctx, 0, w.folded.data(), static_cast<int>(w.folded.size()), static_cast<int>(w.begin),
                           static_cast<int>(w.end));
                return rc == SQLITE_OK;
            });
            return rc;
        }
    }
    self->startColumn();
    scanWords(std::string_view(text, n > 0 ? static_cast<size_t>(n) : 0), false, self->word,
              [&](std::string_view w, size_t begin, size_t end) {
                  if (rc != SQLITE_OK || (document && (isStopWord(w) || !self->firstTime(w)))) {
                      return;
                  }
                  rc = token(ctx, 0, w.data(), static_cast<int>(w.size()), static_cast<int>(begin),
                             static_cast<int>(end));
              });
    return rc;
}

fts5_api* ftsApi(sqlite3* db)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) != SQLITE_OK) {
        throw Error("The SQLite library has no FTS5 word index support");
    }
    sqlite3_bind_pointer(stmt, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (!api) {
        throw Error("The SQLite library has no FTS5 word index support");
    }
    return api;
}

// --- kiv_textsearch(search, value) ---------------------------------------------------------

void freeTerms(void* p)
{
    delete static_cast<std::vector<SearchTerm>*>(p);
}

std::string_view argText(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

void textSearchFunc(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // The parsed search terms are kept with the statement while its first argument stays.
    if (auto* cached = static_cast<std::vector<SearchTerm>*>(sqlite3_get_auxdata(ctx, 0))) {
        sqlite3_result_int(ctx, termsMatch(*cached, argText(argv[1])) ? 1 : 0);
        return;
    }
    auto* parsed = new std::vector<SearchTerm>(searchTerms(argText(argv[0])));
    bool result = termsMatch(*parsed, argText(argv[1]));
    sqlite3_set_auxdata(ctx, 0, parsed, freeTerms);
    sqlite3_result_int(ctx, result ? 1 : 0);
}

} // namespace

void registerWordIndex(sqlite3* db)
{
    static fts5_tokenizer tokenizer = {tokCreate, tokDelete, tokTokenize};
    fts5_api* api = ftsApi(db);
    if (api->xCreateTokenizer(api, "kiv", nullptr, &tokenizer, nullptr) != SQLITE_OK) {
        throw Error("Cannot register the word index tokenizer");
    }
    if (sqlite3_create_function_v2(db, "kiv_textsearch", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, textSearchFunc,
                                   nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw Error("Cannot register the word search function");
    }
}

TextSearchPlan planTextSearch(std::string_view searchText, const std::string& columnSql, const std::string& ftsTable,
                              const std::string& ftsColumn)
{
    TextSearchPlan plan;
    std::vector<SearchTerm> terms = searchTerms(searchText);
    if (terms.empty()) {
        return plan;
    }
    if (ftsTable.empty()) {
        plan.extraSql = "kiv_textsearch(?, " + columnSql + ")";
        plan.extraParams.emplace_back(searchText);
        return plan;
    }
    const std::string inFts = "t.rowid IN (SELECT rowid FROM \"" + ftsTable + "\" WHERE \"" + ftsTable + "\" MATCH ?)";
    for (const auto& t : terms) {
        if (t.word.find('*') != std::string::npos) {
            plan.impossible = true; // an asterisk inside a word: no column word can hold it
            return plan;
        }
        if (t.prefix && (t.word.empty() || isStopWordPrefix(t.word))) {
            // Stop words are not in the index: such a prefix also checks the column text.
            std::string part;
            if (t.word.empty()) {
                part = "kiv_textsearch(?, " + columnSql + ")";
                plan.extraParams.push_back("*");
            } else {
                part = "(" + inFts + " OR kiv_textsearch(?, " + columnSql + "))";
                plan.extraParams.push_back(ftsColumn + " : \"" + t.word + "\" *");
                plan.extraParams.push_back(t.word + "*");
            }
            plan.extraSql += (plan.extraSql.empty() ? "" : " AND ") + part;
            continue;
        }
        if (!plan.match.empty()) {
            plan.match += " AND ";
        }
        plan.match += ftsColumn + " : \"" + t.word + "\"";
        if (t.prefix) {
            plan.match += " *";
        }
    }
    return plan;
}

} // namespace kiv::catalogue::detail
