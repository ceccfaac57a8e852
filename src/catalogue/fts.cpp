#include "catalogue/fts.h"

#include "util/error.h"

#include <sqlite3.h>

namespace kiv::catalogue::detail {

namespace {

// --- The "kiv" FTS5 tokenizer --------------------------------------------------------------

struct KivTokenizer
{
    int unused = 0;
};

int tokCreate(void*, const char**, int, Fts5Tokenizer** out)
{
    *out = reinterpret_cast<Fts5Tokenizer*>(new KivTokenizer);
    return SQLITE_OK;
}

void tokDelete(Fts5Tokenizer* t)
{
    delete reinterpret_cast<KivTokenizer*>(t);
}

int tokTokenize(Fts5Tokenizer*, void* ctx, int flags, const char* text, int n,
                int (*token)(void*, int, const char*, int, int, int))
{
    // Documents leave stop words out of the index. Queries are built from words that are
    // already folded; a stop word there is the stem of a prefix term and must stay.
    const bool document = (flags & FTS5_TOKENIZE_DOCUMENT) != 0;
    int rc = SQLITE_OK;
    forEachWord(std::string_view(text, n > 0 ? static_cast<size_t>(n) : 0), false,
                [&](std::string_view w, size_t begin, size_t end) {
                    if (rc != SQLITE_OK || (document && isStopWord(w))) {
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
