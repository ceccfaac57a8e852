#pragma once

// Documents with realistic words for the catalogue benchmarks: a vocabulary of business words and
// a long tail of made-up ones drawn with a Zipf distribution, and whole document records made from
// it. The same seed gives the same documents, so that two catalogues can be filled alike.

#include "bench_util.h"
#include "catalogue/records.h"

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace kivbench {

// Words of document titles and descriptions: common words of business documents (some with
// accents, some stop words) followed by a long tail of rarer made-up words (names, codes,
// technical terms), drawn with a Zipf distribution: the most frequent words appear in a large
// share of the documents, most words in few.
struct Vocabulary
{
    ZipfWords zipf;

    explicit Vocabulary(std::mt19937_64& rng) : zipf(makeWords(rng)) {}

    static std::vector<std::string> makeWords(std::mt19937_64& rng)
    {
        std::vector<std::string> words;
        const char* common =
            "the of and to in for on a with from by at is this that be will was report annual budget invoice "
            "contract minutes meeting project proposal offer quote delivery customer supplier audit tax payroll "
            "salary insurance lease building maintenance safety training policy procedure manual requirements "
            "drawing plan survey analysis forecast quarterly summary review draft final approved signed scan "
            "letter memo agenda schedule tender order receipt statement bank loan asset inventory warehouse "
            "logistics shipping export customs marketing brochure catalogue pricing campaign website press "
            "newsletter partner board strategy risk compliance legal claim warranty repair service network server "
            "backup licence software printer energy heating water roof concrete réunion comptabilité facture "
            "devis clôture société bâtiment chantier Übersicht Prüfung Angebot Rechnung Vertrag Lösung Größe "
            "Straße año diseño presupuesto committee department office management employee account payment "
            "sales product market research development quality system data results team staff client finance "
            "health education environment transport property site design engineering technical support request "
            "application permit inspection certificate notice agreement amendment renewal annex appendix chapter "
            "volume release edition version revision status update overview introduction conclusion recommendation";
        std::string w;
        for (const char* p = common;; ++p) {
            if (*p == ' ' || *p == '\0') {
                words.push_back(w);
                w.clear();
                if (!*p) {
                    break;
                }
            } else {
                w += *p;
            }
        }
        const char* cons = "bcdfghjklmnprstvwxz";
        const char* vow = "aeiouy";
        std::uniform_int_distribution<int> len(4, 10);
        while (words.size() < 40000) {
            std::string t;
            int n = len(rng);
            bool vowel = rng() % 2;
            for (int i = 0; i < n; ++i, vowel = !vowel) {
                t += vowel ? vow[rng() % 6] : cons[rng() % 19];
            }
            if (rng() % 10 == 0) {
                t += std::to_string(rng() % 1000);
            }
            words.push_back(t);
        }
        return words;
    }

    const std::string& pick(std::mt19937_64& rng) const { return zipf.pick(rng); }

    // A word a person might search for: not a stop word, among the 2000 most frequent.
    const std::string& searchWord(std::mt19937_64& rng) const { return wordOfRank(rng, 19, 2000); }

    // A word of frequency rank first..last (0 is the most frequent word; the first 19 are stop
    // words and other very short words).
    const std::string& wordOfRank(std::mt19937_64& rng, size_t first, size_t last) const
    {
        return zipf.words()[std::uniform_int_distribution<size_t>(first, last)(rng)];
    }

    std::string sentence(std::mt19937_64& rng, int minWords, int maxWords, bool capital) const
    {
        int n = std::uniform_int_distribution<int>(minWords, maxWords)(rng);
        std::string s;
        for (int i = 0; i < n; ++i) {
            std::string w = pick(rng);
            if (capital && (i == 0 || (rng() % 3) == 0) && static_cast<unsigned char>(w[0]) < 128) {
                w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
            }
            s += (i ? " " : "") + w;
        }
        return s;
    }
};

// Fills the fields of document number i that a population finds in a file: its name, a title, a
// description, keywords, an author, size, pages and date (one in ten reviewed). The key's folder
// part is the caller's.
inline void fillDocument(kiv::catalogue::DocumentRecord& d, long i, const Vocabulary& vocab, std::mt19937_64& rng)
{
    d.fileName = "doc" + std::to_string(i) + ".pdf";
    // New records are Unchecked, which the catalogue stores as an empty status; one in ten has
    // been reviewed.
    d.status = i % 10 == 3 ? "Checked" : "";
    d.title = vocab.sentence(rng, 4, 9, true);
    d.description = vocab.sentence(rng, 12, 40, false) + ".";
    d.keywords = vocab.pick(rng) + ", " + vocab.pick(rng) + ", " + vocab.pick(rng);
    d.author = "Author " + vocab.pick(rng);
    d.fileSize = static_cast<int64_t>(rng() % 5000000);
    d.noOfPages = static_cast<int64_t>(rng() % 200);
    d.filedate = kiv::DateTime{2005, 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28), 10, 0, 0, 0};
}

// The folder of document number i when folders hold perFolder documents, three levels deep
// (Dept/Project/Batch) so that listings and folder keys look like a real drive.
inline void placeDocument(kiv::catalogue::DocumentRecord& d, long i, long perFolder)
{
    long f = i / perFolder;
    d.parentFolders = "Dept" + std::to_string(f % 20) + "\\Project" + std::to_string(f / 20 % 50);
    d.folder = "Batch" + std::to_string(f);
}

} // namespace kivbench
