#pragma once

#include "core/mediatag.h"

#include <QHash>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace pw::testing {

// Tags answered from a table by path, so the texts can be checked without MP3 files. The names
// read are noted, the n-th read (from gateAt) waits until the test lets it go, so that a cancel
// lands between two files; writes fail.
class TableTags : public core::MediaTags {
public:
    QHash<QString, core::Id3v1Tag> tags;

    void gateAt(int n) {
        m_reads = 0;
        reached = false;
        letGo = false;
        m_gate = n;
    }
    mutable std::atomic_bool reached{false};
    std::atomic_bool letGo{false};
    // The file names read, last part only, in order.
    QStringList reads() const {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_names;
    }

    std::optional<core::Id3v1Tag> read(const QString& path, QString* = nullptr) const override {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_names << path.section(QLatin1Char('/'), -1);
        }
        if (++m_reads == m_gate) {
            reached = true;
            while (!letGo)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto found = tags.constFind(path);
        if (found == tags.cend())
            return std::nullopt;
        return *found;
    }
    bool write(const QString&, const core::Id3v1Tag&, QString* = nullptr) const override { return false; }

private:
    mutable std::mutex m_lock;
    mutable QStringList m_names;
    mutable std::atomic_int m_reads{0};
    std::atomic_int m_gate{-1};
};

} // namespace pw::testing
