/*
 * Keeps the newest capacity samples (at least 1): with capacity 3, appending 1, 2, 3, 4 leaves 2,
 * 3, 4.
 */
#include "stats/SampleHistory.h"

#include <algorithm>

namespace lumadeck {

SampleHistory::SampleHistory(qsizetype capacity)
    : m_capacity(std::max<qsizetype>(1, capacity))
{
    m_values.reserve(m_capacity + 1);
}

void SampleHistory::append(double value)
{
    m_values.append(value);
    if (m_values.size() > m_capacity)
        m_values.removeFirst();
}

} // namespace lumadeck
