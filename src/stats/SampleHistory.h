#pragma once

#include <QList>

namespace lumadeck {

// The recent samples a pane draws, oldest first, never more than capacity:
// appending to a full history drops the oldest sample.
class SampleHistory final
{
public:
    explicit SampleHistory(qsizetype capacity);

    void append(double value);
    const QList<double> &values() const { return m_values; }
    qsizetype size() const { return m_values.size(); }
    qsizetype capacity() const { return m_capacity; }

private:
    qsizetype m_capacity;
    QList<double> m_values;
};

} // namespace lumadeck
