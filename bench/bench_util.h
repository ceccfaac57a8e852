#pragma once

// Helpers shared by the catalogue benchmarks: made-up words for catalogue records, and timers.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <time.h>
#include <vector>

namespace kivbench {

// Draws words from a list with a Zipf distribution: the first words are the most frequent, most
// of the list is a long tail of rare words.
class ZipfWords
{
  public:
    explicit ZipfWords(std::vector<std::string> words) : m_words(std::move(words))
    {
        double sum = 0;
        for (size_t i = 0; i < m_words.size(); ++i) {
            sum += 1.0 / static_cast<double>(i + 1);
            m_cumulative.push_back(sum);
        }
        for (double& c : m_cumulative) {
            c /= sum;
        }
    }

    const std::string& pick(std::mt19937_64& rng) const
    {
        double u = std::uniform_real_distribution<double>(0, 1)(rng);
        size_t i = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), u) - m_cumulative.begin();
        return m_words[std::min(i, m_words.size() - 1)];
    }

    const std::vector<std::string>& words() const { return m_words; }

  private:
    std::vector<std::string> m_words;
    std::vector<double> m_cumulative;
};

// The q-quantile (0..1) of a list of times, by the nearest rank; 0 for an empty list.
inline double percentile(std::vector<double> values, double q)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(q * static_cast<double>(values.size()));
    const size_t i = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
    return values[std::min(i, values.size() - 1)];
}

inline double msSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// CPU time of the calling thread in milliseconds: on a shared machine the wall time also counts
// the time other processes held the cores.
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

} // namespace kivbench
